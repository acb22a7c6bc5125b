#pragma once

#include "platform/format/NoteStream.hpp"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

class NoteFingerprint;

namespace pf {
class AtomicFile;
class FileReader;
} // namespace pf

namespace pf::ink {
class InkEditor;
}

/// A note file of the storage, read into and written from the ink editor through its stream
/// operations. The bytes are the editor's own: they are never looked at here.
class NoteFile {
public:
    /// The format flags of both stream directions: the editor's note format.
    static constexpr quint32 NOTE_STREAM_FLAGS = pf::ink::StreamFormatNote;

    enum class Write { Replacing, NeverReplacing };

    /// Streams the note at `path` into `editor` (none: the file is only opened). False when
    /// the file cannot be opened, cannot be read whole, or is not a note the editor can read.
    /// `fingerprint`, when given, receives what the bytes read were.
    static bool read(const QString& path, pf::ink::InkEditor* editor,
                     NoteFingerprint* fingerprint = nullptr);
    /// Writes the editor's whole content to `path` atomically: on any failure, a failing
    /// write inside the stream included, the file at `path` stays as it was, and `error` (when
    /// given) holds the system error code. NeverReplacing fails (EEXIST) when anything is at
    /// `path`. `fingerprint`, when given, receives what the file written holds. With `held`,
    /// a replacing write puts its file in place only while the file at `path` has not changed
    /// from what `held` says (looked at again right before the rename); when another program
    /// changed it meanwhile, nothing is replaced and the write fails with ECANCELED.
    static bool write(const QString& path, pf::ink::InkEditor& editor,
                      Write mode = Write::Replacing, NoteFingerprint* fingerprint = nullptr,
                      int* error = nullptr, const NoteFingerprint* held = nullptr);
    /// The bytes a write would put in the file; nullopt when the editor cannot give them.
    static std::optional<QByteArray> bytes(pf::ink::InkEditor& editor);

    /// Stream-in callback: reads up to `count` bytes from the context's file. 0 to go on (a
    /// count of 0 then ends the stream), else the system error code.
    static quint32 StreamInCallback(quintptr cookie, quint8* buffer, qint32 count, qint32* done);
    /// Stream-out callback: writes `count` bytes to the context's file. 0 to go on, else the
    /// system error code.
    static quint32 StreamOutCallback(quintptr cookie, quint8* buffer, qint32 count, qint32* done);

private:
    /// What one stream operation works on; it lives on the caller's stack for that operation.
    struct StreamContext {
        pf::FileReader* reader = nullptr;
        pf::AtomicFile* writer = nullptr;
        std::uint32_t checksum = 0; ///< of the bytes streamed so far
        std::int64_t size = 0;
    };
};
