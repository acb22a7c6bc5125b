/*
 * Loads a note file whole, growing the buffer as needed, and keeps only the text of what the codec
 * decodes.
 */
#include "search/NoteText.hpp"

#include "platform/format/NoteCodec.hpp"
#include "platform/storage/Storage.hpp"

std::optional<QString> NoteText::read(const QString& path) {
    using pf::ink::NoteCodec;
    std::optional<pf::FileReader> file = pf::Storage::openForReading(path);
    if (!file)
        return std::nullopt;
    const std::optional<qint64> size = file->size();
    if (!size || *size > NoteCodec::kMaxNoteBytes)
        return std::nullopt;
    // One byte more than the size, so that a file that grew since is read to its end too.
    QByteArray bytes(*size + 1, Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
        // A full buffer means the end is not yet seen. A 100-byte file gets 101 bytes and ends
        // with a read of 0; had it grown to 150, the buffer doubles to 202.
        if (filled == bytes.size()) {
            // Full and above the limit: the file outgrew it while being read.
            if (bytes.size() > NoteCodec::kMaxNoteBytes)
                return std::nullopt;
            bytes.resize(bytes.size() * 2);
        }
        const qint64 got = file->read(bytes.data() + filled, bytes.size() - filled);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    std::optional<pf::ink::NoteContent> content = NoteCodec::decode(bytes);
    if (!content)
        return std::nullopt;
    return std::move(content->text);
}
