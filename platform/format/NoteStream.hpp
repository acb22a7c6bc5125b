#pragma once

#include "platform/format/NoteCodec.hpp"
#include "platform/format/NoteContent.hpp"

#include <QtGlobal>
#include <optional>

namespace pf::ink {

/// Moves `count` bytes between the editor and the caller: for stream-in the callback fills
/// `buffer` with up to `count` bytes, for stream-out it takes up to `count` bytes from it; either
/// way it sets `*done` to the number it moved. A nonzero return ends the stream.
using StreamCallback = quint32 (*)(quintptr cookie, quint8* buffer, qint32 count, qint32* done);

/// A stream of note bytes: the caller's cookie, handed back to its callback, and the error the
/// stream ended with (0 when it completed).
struct EditStream {
    quintptr cookie = 0;
    quint32 error = 0;
    StreamCallback callback = nullptr;
};

/// The format flags that select the note format, for stream-in and stream-out alike.
inline constexpr quint32 StreamFormatNote = 0x10802;

/// Codes the stream functions leave in EditStream::error besides a callback's own nonzero code.
enum StreamError : quint32 {
    StreamNotANote = 0xE0000001,    ///< the bytes read are not a valid note
    StreamTooLarge = 0xE0000002,    ///< the stream holds more bytes than a note may
    StreamBadCallback = 0xE0000003, ///< no callback, a count outside 0..offered, or no progress
    StreamUnencodable = 0xE0000004, ///< the content exceeds what the format can hold
};

/// Pulls a whole note through the stream's callback, in whatever sizes it gives, until it
/// reports 0 bytes. Returns nullopt, with the stream's error set, when the callback fails or
/// the bytes are not a note.
std::optional<NoteContent> readFromStream(EditStream& stream);

/// Pushes the note's bytes through the stream's callback, taking as many as it accepts each
/// time. Returns false, with the stream's error set, when the callback fails or stalls.
bool writeToStream(const NoteContent& content, EditStream& stream);
/// The same with `strokes` in place of content.strokes, which is not read, offering the
/// callback pieces of up to `pieceBytes`, encoded on up to `threads` threads (see
/// NoteCodec::encode); the callback is called on this thread only.
bool writeToStream(const NoteContent& content, NoteCodec::Strokes strokes, EditStream& stream,
                   qsizetype pieceBytes = NoteCodec::kSinkPieceBytes, int threads = 0);

} // namespace pf::ink
