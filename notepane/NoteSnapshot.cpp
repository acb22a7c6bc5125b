/*
 * Packs a note's path and bytes into one block and unpacks it again, refusing a block unless its
 * header, path and note all pass.
 */
#include "notepane/NoteSnapshot.hpp"

#include "platform/format/NoteCodec.hpp"
#include "platform/storage/Storage.hpp"

#include <QStringDecoder>

namespace {
const QByteArray Magic = QByteArrayLiteral("QuillerySnapshot 1\n");
}

QByteArray NoteSnapshot::encode() const {
    return Magic + notePath.toUtf8() + '\n' + note;
}

std::optional<NoteSnapshot> NoteSnapshot::decode(const QByteArray& bytes) {
    if (!bytes.startsWith(Magic))
        return std::nullopt;
    // The search starts past Magic's own line feed; later line feeds belong to the note.
    const qsizetype end = bytes.indexOf('\n', Magic.size());
    if (end < 0)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString path =
        utf8.decode(QByteArrayView(bytes).sliced(Magic.size(), end - Magic.size()));
    NoteSnapshot snapshot{path, bytes.mid(end + 1)};
    // Malformed UTF-8 decodes to replacement characters, which could still form a valid path.
    if (utf8.hasError() || !pf::Storage::isValidPath(path) ||
        !pf::ink::NoteCodec::decode(snapshot.note))
        return std::nullopt;
    return snapshot;
}
