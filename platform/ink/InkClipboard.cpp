/*
 * Turns strokes into a versioned binary block for the clipboard and back. encode and decode must
 * handle the fields in the same order with the same stream version and float precision, since the
 * bytes carry no field names. Data that breaks off early or starts with another magic or version
 * decodes to nullopt.
 */
#include "platform/ink/InkClipboard.hpp"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace pf::ink {
namespace {
constexpr quint32 Magic = 0x514b434c; // "QKCL"
constexpr quint32 Version = 1;
constexpr qint64 PointBytes = 3 * sizeof(float);
} // namespace

const QString InkClipboard::MimeType = QStringLiteral("application/x-quillery-ink");

QByteArray InkClipboard::encode(const std::vector<Stroke>& strokes) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    // Each float takes four bytes this way. The stream's default of eight would no longer match
    // PointBytes in decode.
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << Magic << Version << quint32(strokes.size());
    for (const auto& s : strokes) {
        out << s.width << s.color << s.view << quint32(s.points.size());
        for (const auto& p : s.points)
            out << p.x << p.y << p.pressure;
    }
    return bytes;
}

std::optional<std::vector<Stroke>> InkClipboard::decode(const QByteArray& bytes) {
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    in.setFloatingPointPrecision(QDataStream::SinglePrecision);
    quint32 magic = 0, version = 0, count = 0;
    in >> magic >> version >> count;
    if (in.status() != QDataStream::Ok || magic != Magic || version != Version)
        return std::nullopt;
    // Not reserved from count, which comes straight from the input; a count too large ends in a
    // failed read instead.
    std::vector<Stroke> strokes;
    for (quint32 i = 0; i < count; ++i) {
        Stroke s;
        quint32 points = 0;
        in >> s.width >> s.color >> s.view >> points;
        // Refuse counts the remaining bytes cannot hold before allocating for them.
        if (in.status() != QDataStream::Ok ||
            points > (bytes.size() - in.device()->pos()) / PointBytes)
            return std::nullopt;
        // With 30 bytes left, 30 / 12 = 2 points fit, so a count of 3 has been refused by now.
        s.points.resize(points);
        for (auto& p : s.points)
            in >> p.x >> p.y >> p.pressure;
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        strokes.push_back(std::move(s));
    }
    return strokes;
}

bool InkClipboard::canPaste(const QMimeData* mime) {
    return mime && (mime->hasText() || mime->hasFormat(MimeType));
}

} // namespace pf::ink
