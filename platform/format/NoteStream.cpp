#include "platform/format/NoteStream.hpp"

#include "platform/format/NoteCodec.hpp"
#include "platform/format/NoteReader.hpp"

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <vector>

namespace pf::ink {
namespace {

constexpr qsizetype kReadPieceBytes = qsizetype{1} << 18;

// The buffers pieces are read into. The reader may keep a piece while strokes read from it are
// decoded on other threads, so each piece is read into a buffer of its own; once the reader
// lets go of one, it takes a later piece, its memory still in the caches rather than new.
class PieceBuffers {
public:
    // A buffer for the next piece, `handedOver` (the last piece, which the reader may hold)
    // kept until it is free.
    QByteArray next(QByteArray handedOver) {
        QByteArray free;
        for (auto b = kept_.begin(); b != kept_.end(); ++b) {
            if (b->isDetached()) {
                // What the reader did with the buffer comes before what is written into it now.
                std::atomic_thread_fence(std::memory_order_acquire);
                free = std::move(*b);
                kept_.erase(b);
                break;
            }
        }
        if (kept_.size() >= kMostKept)
            kept_.erase(kept_.begin());
        kept_.push_back(std::move(handedOver));
        return free.isNull() ? QByteArray(kReadPieceBytes, Qt::Uninitialized) : free;
    }

private:
    static constexpr std::size_t kMostKept = 8;
    std::vector<QByteArray> kept_;
};

} // namespace

std::optional<NoteContent> readFromStream(EditStream& stream) {
    stream.error = 0;
    if (!stream.callback) {
        stream.error = StreamBadCallback;
        return std::nullopt;
    }
    // The note is never held whole: one buffer is filled and handed to the reader, and filled
    // again. A piece is handed over only when the buffer is full (or the stream ends), so the
    // reader's checksums and points work on long runs whatever the callback's step. The
    // stream is read to its end even when its bytes are no note, and one byte beyond the
    // limit is asked for, so a stream that holds more is told from one at it.
    PieceBuffers buffers;
    QByteArray buffer(kReadPieceBytes, Qt::Uninitialized);
    NoteReader reader;
    std::int64_t total = 0;
    qsizetype filled = 0;
    for (;;) {
        if (total > NoteCodec::kMaxNoteBytes) {
            stream.error = StreamTooLarge;
            return std::nullopt;
        }
        const auto offered = qint32(
            std::min<std::int64_t>(kReadPieceBytes - filled, NoteCodec::kMaxNoteBytes + 1 - total));
        qint32 done = 0;
        auto* at = reinterpret_cast<quint8*>(buffer.data()) + filled;
        const quint32 code = stream.callback(stream.cookie, at, offered, &done);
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
        filled += done;
        total += done;
        if (filled == kReadPieceBytes) {
            reader.feed(buffer);
            filled = 0;
            buffer = buffers.next(std::move(buffer));
        }
    }
    buffer.truncate(filled);
    reader.feed(buffer);
    std::optional<NoteContent> note = reader.finish();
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
