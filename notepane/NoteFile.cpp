#include "notepane/NoteFile.hpp"

#include "notepane/NoteFingerprint.hpp"
#include "platform/format/Crc32c.hpp"
#include "platform/format/NoteCodec.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/storage/Storage.hpp"

#include <cerrno>

namespace {

// A failure that left no code of its own still has to end the stream.
quint32 codeOf(int error) {
    return error ? quint32(error) : quint32(EIO);
}

} // namespace

bool NoteFile::read(const QString& path, pf::ink::InkEditor* editor, NoteFingerprint* fingerprint) {
    const std::optional<pf::Storage::Stamp> before = pf::Storage::stamp(path);
    std::optional<pf::FileReader> file = pf::Storage::openForReading(path);
    // A file whose size cannot be read is no file that can be trusted to read whole; one
    // larger than a note can be is refused before a byte of it is read.
    const std::optional<qint64> size = file ? file->size() : std::nullopt;
    if (!size || *size > pf::ink::NoteCodec::kMaxNoteBytes)
        return false;
    if (!editor)
        return true;
    StreamContext context{&*file, nullptr};
    pf::ink::EditStream stream{reinterpret_cast<quintptr>(&context), 0, StreamInCallback};
    if (!editor->streamIn(NOTE_STREAM_FLAGS, stream) || stream.error != 0)
        return false;
    if (fingerprint) {
        // A file that changed while it was read keeps no stamp: its bytes decide later.
        const std::optional<pf::Storage::Stamp> after = pf::Storage::stamp(path);
        *fingerprint = NoteFingerprint(before == after ? before : std::nullopt, context.checksum,
                                       context.size);
    }
    return true;
}

bool NoteFile::write(const QString& path, pf::ink::InkEditor& editor, Write mode,
                     NoteFingerprint* fingerprint, int* error, const NoteFingerprint* held) {
    int failed = 0;
    const bool written = [&] {
        std::optional<pf::AtomicFile> file = pf::Storage::createForWriting(path);
        if (!file) {
            failed = pf::Storage::lastError();
            return false;
        }
        StreamContext context{nullptr, &*file};
        pf::ink::EditStream stream{reinterpret_cast<quintptr>(&context), 0, StreamOutCallback};
        // Without a commit the writer aborts as it goes, and the old file stays whole.
        if (!editor.streamOut(NOTE_STREAM_FLAGS, stream) || stream.error != 0) {
            failed = file->error() ? file->error() : int(stream.error);
            return false;
        }
        // A note removed meanwhile is written back: nothing of another program's is lost.
        const auto unchanged = [&] {
            return held->stateOf(path) != NoteFingerprint::State::Changed;
        };
        const bool placed = mode == Write::NeverReplacing ? file->commitWithoutReplacing()
                            : held                        ? file->commitIfUnchanged(unchanged)
                                                          : file->commit();
        if (!placed) {
            failed = file->error();
            return false;
        }
        if (fingerprint)
            *fingerprint =
                NoteFingerprint(pf::Storage::stamp(path), context.checksum, context.size);
        return true;
    }();
    if (error)
        *error = written ? 0 : failed ? failed : EIO;
    return written;
}
std::optional<QByteArray> NoteFile::bytes(pf::ink::InkEditor& editor) {
    QByteArray out;
    const auto append = [](quintptr cookie, quint8* buffer, qint32 count, qint32* done) {
        reinterpret_cast<QByteArray*>(cookie)->append(reinterpret_cast<const char*>(buffer), count);
        *done = count;
        return quint32(0);
    };
    pf::ink::EditStream stream{reinterpret_cast<quintptr>(&out), 0, append};
    if (!editor.streamOut(NOTE_STREAM_FLAGS, stream) || stream.error != 0)
        return std::nullopt;
    return out;
}

quint32 NoteFile::StreamInCallback(quintptr cookie, quint8* buffer, qint32 count, qint32* done) {
    auto* context = reinterpret_cast<StreamContext*>(cookie);
    *done = 0;
    const qint64 read = context->reader->read(reinterpret_cast<char*>(buffer), count);
    if (read < 0)
        return codeOf(context->reader->error());
    *done = qint32(read);
    context->checksum = pf::ink::Crc32c::update(
        context->checksum, QByteArrayView(reinterpret_cast<const char*>(buffer), read));
    context->size += read;
    return 0;
}

quint32 NoteFile::StreamOutCallback(quintptr cookie, quint8* buffer, qint32 count, qint32* done) {
    auto* context = reinterpret_cast<StreamContext*>(cookie);
    *done = 0;
    if (!context->writer->write(QByteArrayView(reinterpret_cast<const char*>(buffer), count)))
        return codeOf(context->writer->error());
    *done = count;
    context->checksum = pf::ink::Crc32c::update(
        context->checksum, QByteArrayView(reinterpret_cast<const char*>(buffer), count));
    context->size += count;
    return 0;
}
