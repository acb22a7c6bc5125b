#include "notepane/NoteFingerprint.hpp"

#include "platform/format/Crc32c.hpp"

std::optional<NoteFingerprint> NoteFingerprint::of(const QString& path) {
    const std::optional<pf::Storage::Stamp> before = pf::Storage::stamp(path);
    std::optional<pf::FileReader> reader = pf::Storage::openForReading(path);
    if (!before || !reader)
        return std::nullopt;
    std::uint32_t crc = 0;
    std::int64_t size = 0;
    char buffer[64 * 1024];
    for (qint64 got; (got = reader->read(buffer, sizeof buffer)) != 0; size += got) {
        if (got < 0)
            return std::nullopt;
        crc = pf::ink::Crc32c::update(crc, QByteArrayView(buffer, got));
    }
    const std::optional<pf::Storage::Stamp> after = pf::Storage::stamp(path);
    return NoteFingerprint(before == after ? before : std::nullopt, crc, size);
}

NoteFingerprint::State NoteFingerprint::stateOf(const QString& path) const {
    const std::optional<pf::Storage::Stamp> now = pf::Storage::stamp(path);
    if (!now)
        return State::Removed;
    if (stamp_ && *stamp_ == *now)
        return State::Unchanged;
    if (now->size != size_)
        return State::Changed;
    const std::optional<NoteFingerprint> current = of(path);
    if (!current)
        return pf::Storage::exists(path) ? State::Changed : State::Removed;
    return current->checksum_ == checksum_ ? State::Unchanged : State::Changed;
}
