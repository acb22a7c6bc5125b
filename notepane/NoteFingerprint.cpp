/*
 * Compares a note file with what was recorded of it, going from cheap evidence to costly. stateOf
 * accepts an equal stamp, then a differing size, and has the whole file read through of() only
 * when neither settles the matter. renamedBeside relies on the stamp's id alone to find the same
 * file under another name.
 */
#include "notepane/NoteFingerprint.hpp"

#include "model/DevicePath.hpp"
#include "model/NoteOrFolder.hpp"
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
    // A stamp that moved during the read may not belong to these bytes, so it is dropped; stateOf
    // then goes by size and checksum, and renamedBeside finds nothing.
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
    // The file can vanish between the stamp and the read. One that still exists but cannot be read
    // counts as Changed, never as Unchanged.
    if (!current)
        return pf::Storage::exists(path) ? State::Changed : State::Removed;
    return current->checksum_ == checksum_ ? State::Unchanged : State::Changed;
}

std::optional<QString> NoteFingerprint::renamedBeside(const QString& path) const {
    if (!stamp_)
        return std::nullopt;
    const DevicePath folder = DevicePath(path).parent();
    const std::optional<std::vector<pf::Storage::Entry>> entries =
        pf::Storage::list(folder.toString(), nullptr, nullptr, IsNoteOrFolder);
    if (!entries)
        return std::nullopt;
    for (const pf::Storage::Entry& entry : *entries) {
        // A link is another name for a file, never the file renamed.
        if (entry.kind != pf::Storage::Kind::File || entry.link)
            continue;
        const QString beside = folder.child(entry.name).toString();
        if (beside == path)
            continue;
        // Only the id is compared, since a rename can move the change time.
        if (const std::optional<pf::Storage::Stamp> stamp = pf::Storage::stamp(beside);
            stamp && stamp->id == stamp_->id)
            return beside;
    }
    return std::nullopt;
}
