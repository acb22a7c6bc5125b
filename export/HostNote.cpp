/*
 * Loads a note from a host path and turns each failure into a sentence for the user. Both public
 * readers go through load, which checks the file, reads it and decodes it, so even the raw bytes
 * are handed out only once they have decoded as a note.
 */
#include "export/HostNote.hpp"

#include "model/IsNote.hpp"
#include "platform/format/NoteCodec.hpp"

#include <QFile>
#include <QFileInfo>

using pf::ink::DecodeError;
using pf::ink::NoteCodec;

namespace {

QString reasonFor(DecodeError error) {
    switch (error) {
    case DecodeError::NotANote:
        return QStringLiteral("it is not a Quillery note");
    case DecodeError::UnsupportedVersion:
        return QStringLiteral("it is a note of a newer Quillery");
    case DecodeError::TooLarge:
        return QStringLiteral("it is larger than a note may be");
    default:
        return QStringLiteral("the note is damaged");
    }
}

} // namespace

std::optional<HostNote::Loaded> HostNote::load(const QString& path, QString* error) {
    // Writes "path: reason." only if the caller passed a place for it, and gives the nullopt that
    // ends the load.
    auto failed = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("%1: %2.").arg(path, why);
        return std::nullopt;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return failed(QStringLiteral("no such file"));
    if (!info.isFile())
        return failed(QStringLiteral("it is not a file"));
    if (info.size() > NoteCodec::kMaxNoteBytes)
        return failed(reasonFor(DecodeError::TooLarge));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
    // Asks for one byte more than the limit, so a file that grew after the size check reaches the
    // decoder as too long instead of being cut to the permitted size.
    QByteArray bytes = file.read(NoteCodec::kMaxNoteBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    // Empty content says nothing about its kind, so the name has to decide before the decoder is
    // asked.
    if (bytes.isEmpty() && !IsNote(info.fileName()))
        return failed(reasonFor(DecodeError::NotANote));
    DecodeError why = DecodeError::None;
    std::optional<pf::ink::NoteContent> note = NoteCodec::decode(bytes, &why);
    if (!note)
        return failed(reasonFor(why));
    return Loaded{std::move(bytes), std::move(*note)};
}

std::optional<QByteArray> HostNote::readBytes(const QString& path, QString* error) {
    std::optional<Loaded> loaded = load(path, error);
    if (!loaded)
        return std::nullopt;
    return std::move(loaded->bytes);
}

std::optional<pf::ink::NoteContent> HostNote::read(const QString& path, QString* error) {
    std::optional<Loaded> loaded = load(path, error);
    if (!loaded)
        return std::nullopt;
    return std::move(loaded->note);
}
