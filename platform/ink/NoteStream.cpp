// STAND-IN until the note format branch merges (see NoteStream.hpp).
#include "platform/ink/NoteStream.hpp"

#include <QDataStream>
#include <QIODevice>

namespace pf::ink {

// Gathers the whole stream in memory first, then parses it. A stream with no bytes gives a default
// note, not a failure; each nullopt comes with `stream.error` set.
std::optional<NoteContent> readFromStream(EditStream& stream) {
    QByteArray bytes;
    quint8 buffer[4096];
    for (;;) {
        qint32 done = 0;
        const quint32 rc = stream.callback(stream.cookie, buffer, sizeof buffer, &done);
        if (rc != 0) {
            stream.error = rc;
            return std::nullopt;
        }
        // A call that succeeds with no bytes marks the end. Short reads are fine, since only
        // `done` bytes are appended.
        if (done <= 0)
            break;
        bytes.append(reinterpret_cast<const char*>(buffer), done);
    }
    NoteContent content;
    if (bytes.isEmpty())
        return content;
    QDataStream in(bytes);
    quint32 magic = 0, strokes = 0, spacers = 0;
    in >> magic >> content.text >> content.pageStyle >> content.view >> content.zoom >> strokes;
    // A stroke takes more than one byte, so a 100-byte stream claiming 101 strokes is refused
    // before the loop.
    if (magic != 0x51494e4b || strokes > quint32(bytes.size())) {
        stream.error = 13;
        return std::nullopt;
    }
    for (quint32 i = 0; i < strokes && in.status() == QDataStream::Ok; ++i) {
        Stroke s;
        quint32 n = 0;
        in >> s.width >> s.color >> s.view >> n;
        if (n > quint32(bytes.size()))
            break;
        s.points.resize(n);
        for (auto& p : s.points)
            in >> p.x >> p.y >> p.pressure;
        content.strokes.push_back(std::move(s));
    }
    in >> spacers;
    for (quint32 i = 0; i < spacers && in.status() == QDataStream::Ok && i < quint32(bytes.size());
         ++i) {
        Spacer s;
        in >> s.block >> s.height;
        content.spacers.push_back(s);
    }
    // QDataStream keeps its first error, so this one check covers the reads above, a header cut
    // short included.
    if (in.status() != QDataStream::Ok) {
        stream.error = 13;
        return std::nullopt;
    }
    return content;
}

bool writeToStream(const NoteContent& content, EditStream& stream) {
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Field order and integer widths must match readFromStream, which needs each count ahead
        // of its items.
        out << quint32(0x51494e4b) << content.text << content.pageStyle << content.view
            << content.zoom << quint32(content.strokes.size());
        for (const auto& s : content.strokes) {
            out << s.width << s.color << s.view << quint32(s.points.size());
            for (const auto& p : s.points)
                out << p.x << p.y << p.pressure;
        }
        out << quint32(content.spacers.size());
        for (const auto& s : content.spacers)
            out << s.block << s.height;
    }
    // The callback may take less than offered: if it takes 4096 of 10000 bytes, the next call
    // starts at 4096 with 5904 left.
    qint32 at = 0;
    while (at < bytes.size()) {
        qint32 done = 0;
        const quint32 rc =
            stream.callback(stream.cookie, reinterpret_cast<quint8*>(bytes.data()) + at,
                            qint32(bytes.size()) - at, &done);
        // Success with nothing taken counts as failure too; otherwise `at` would stand still and
        // the loop would never end.
        if (rc != 0 || done <= 0) {
            stream.error = rc ? rc : 29;
            return false;
        }
        at += done;
    }
    return true;
}

} // namespace pf::ink
