#include "platform/format/NoteStream.hpp"

#include "platform/format/NoteCodec.hpp"

#include <QByteArray>
#include <algorithm>

namespace pf::ink {
namespace {

constexpr qsizetype kReadPieceBytes = qsizetype{1} << 16;

} // namespace

std::optional<NoteContent> readFromStream(EditStream& stream) {
    stream.error = 0;
    if (!stream.callback) {
        stream.error = StreamBadCallback;
        return std::nullopt;
    }
    // Ask for one byte beyond the limit, so a stream that holds more is told from one at it.
    // The buffer grows to where the chunks whose lengths have arrived end, and a piece more
    // for what follows, so the bytes are copied on growing only a few times; a length is
    // believed only up to 64 times the bytes read, so a false one cannot reserve much.
    QByteArray bytes;
    qsizetype used = 0;
    std::int64_t announced = 0;
    for (;;) {
        if (used == bytes.size()) {
            announced =
                NoteCodec::announcedLength(QByteArrayView(bytes.constData(), used), announced);
            const std::int64_t room = std::max<std::int64_t>(
                {kReadPieceBytes, bytes.size() * 2,
                 std::min<std::int64_t>(announced, used * 64) + kReadPieceBytes});
            const auto grown =
                qsizetype(std::min<std::int64_t>(room, NoteCodec::kMaxNoteBytes + 1));
            if (grown == used) {
                stream.error = StreamTooLarge;
                return std::nullopt;
            }
            bytes.resize(grown);
        }
        const auto offered = qint32(std::min<qsizetype>(bytes.size() - used, kReadPieceBytes));
        qint32 done = 0;
        const quint32 code = stream.callback(
            stream.cookie, reinterpret_cast<quint8*>(bytes.data() + used), offered, &done);
        if (code != 0) {
            stream.error = code;
            return std::nullopt;
        }
        if (done < 0 || done > offered) {
            stream.error = StreamBadCallback;
            return std::nullopt;
        }
        if (done == 0)
            break;
        used += done;
    }
    std::optional<NoteContent> note = NoteCodec::decode(QByteArrayView(bytes.constData(), used));
    if (!note)
        stream.error = StreamNotANote;
    return note;
}

namespace {

// Each piece is pushed until the callback has taken all of it.
NoteCodec::Sink pushInto(EditStream& stream) {
    return [&stream](QByteArrayView piece) {
        auto* p = reinterpret_cast<quint8*>(const_cast<char*>(piece.data()));
        qsizetype left = piece.size();
        while (left > 0) {
            const auto offered = qint32(left);
            qint32 done = 0;
            const quint32 code = stream.callback(stream.cookie, p, offered, &done);
            if (code != 0) {
                stream.error = code;
                return false;
            }
            // A callback that takes nothing would loop for ever: count it as a failure.
            if (done <= 0 || done > offered) {
                stream.error = StreamBadCallback;
                return false;
            }
            p += done;
            left -= done;
        }
        return true;
    };
}

bool written(EncodeError result, EditStream& stream) {
    if (result == EncodeError::Unencodable)
        stream.error = StreamUnencodable;
    return result == EncodeError::None;
}

} // namespace

bool writeToStream(const NoteContent& content, EditStream& stream) {
    stream.error = 0;
    if (!stream.callback) {
        stream.error = StreamBadCallback;
        return false;
    }
    return written(NoteCodec::encode(content, pushInto(stream)), stream);
}

bool writeToStream(const NoteContent& content, NoteCodec::Strokes strokes, EditStream& stream,
                   qsizetype pieceBytes, int threads) {
    stream.error = 0;
    if (!stream.callback) {
        stream.error = StreamBadCallback;
        return false;
    }
    return written(NoteCodec::encode(content, strokes, pushInto(stream), pieceBytes, threads),
                   stream);
}

} // namespace pf::ink
