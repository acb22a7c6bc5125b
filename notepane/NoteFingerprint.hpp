#pragma once

#include "platform/storage/Storage.hpp"

#include <QString>
#include <cstdint>
#include <optional>

/// What a note file held when the pane last read or wrote it: its stamp (size, modification
/// and change times, inode) and a checksum of its bytes. Comparing it with the file later tells
/// whether another program changed, replaced or removed the note meanwhile.
class NoteFingerprint {
public:
    enum class State { Unchanged, Changed, Removed };

    NoteFingerprint() = default;
    /// `stamp` as seen around the reading or writing (nullopt when the file changed while it
    /// was read), and the checksum and length of the bytes read or written.
    NoteFingerprint(std::optional<pf::Storage::Stamp> stamp, std::uint32_t checksum,
                    std::int64_t size)
        : stamp_(stamp), checksum_(checksum), size_(size) {}

    /// The fingerprint of the file at `path` as it is now (read whole); nullopt when it cannot
    /// be read.
    static std::optional<NoteFingerprint> of(const QString& path);

    /// How the file at `path` compares with this fingerprint. An equal stamp means unchanged;
    /// otherwise the bytes decide, so a file only touched, or rewritten with the same bytes,
    /// is unchanged too.
    State stateOf(const QString& path) const;
    /// The note beside `path`, in the same folder, that is the very file this fingerprint was
    /// taken of: where another program (a sync tool, a file manager) renamed it. Nullopt when
    /// there is none, or when the stamp is not known.
    std::optional<QString> renamedBeside(const QString& path) const;

    std::uint32_t checksum() const { return checksum_; }
    std::int64_t size() const { return size_; }

private:
    std::optional<pf::Storage::Stamp> stamp_;
    std::uint32_t checksum_ = 0;
    std::int64_t size_ = 0;
};
