#pragma once

#include "platform/format/NoteContent.hpp"
#include "platform/format/SealedStroke.hpp"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace pf::ink {

/// Why bytes could not be read as a note.
enum class DecodeError {
    None,
    NotANote,           ///< no note signature: another program's file
    UnsupportedVersion, ///< a note signature of a format generation this reader does not know
    Truncated,          ///< the bytes end before the end chunk
    BadChecksum,        ///< a chunk's CRC does not match its type and data
    BadChunkType,       ///< a chunk type that is not four ASCII letters
    UnknownCritical,    ///< a chunk this reader does not know and may not skip
    BadLayout,          ///< chunks missing, repeated, out of order, or bytes after the end chunk
    BadChunkData,       ///< a known chunk whose data does not follow its layout
    TooLarge,           ///< beyond one of the format's limits
};

/// Why content could not be written as a note.
enum class EncodeError {
    None,
    Unencodable, ///< beyond a limit, a non-finite number, or an unknown chunk of an invalid type
    SinkStopped, ///< the sink refused a piece
};

/// The note file format: encodes a note's content to bytes and decodes it back.
///
/// Decoding an encoding gives the same content, and encoding that again gives the same bytes.
/// The layout is documented in docs/note-format.md.
///
/// UnknownChunk::type holds the four type letters big-endian, the first in the top byte.
class NoteCodec {
public:
    /// Limits that keep hostile input from allocating absurdly or taking long to lay out; the
    /// encoder keeps them too.
    static constexpr std::int64_t kMaxNoteBytes = std::int64_t{1} << 28;
    static constexpr std::int64_t kMaxTextBytes = std::int64_t{1} << 26;
    /// Paragraphs of the text: each is a block the editor lays out.
    static constexpr std::int64_t kMaxParagraphs = std::int64_t{1} << 20;
    static constexpr std::int64_t kMaxStrokes = std::int64_t{1} << 20;
    static constexpr std::int64_t kMaxPointsPerStroke = std::int64_t{1} << 20;
    static constexpr std::int64_t kMaxPoints = std::int64_t{1} << 24;
    static constexpr std::int64_t kMaxSpacers = std::int64_t{1} << 20;
    static constexpr std::int64_t kMaxUnknownChunks = 1024;
    /// The widest page a note may give (NoteContent::pageWidth), in page units.
    static constexpr std::int32_t kMaxPageWidth = 1 << 16;

    /// Takes the encoded bytes piece by piece; returns false to stop.
    using Sink = std::function<bool(QByteArrayView piece)>;
    /// The largest piece handed to a sink.
    static constexpr qsizetype kSinkPieceBytes = qsizetype{1} << 16;

    /// The note's bytes, or nullopt when the content exceeds a limit, holds a non-finite number
    /// or an unknown chunk whose type is not a valid ancillary type.
    static std::optional<QByteArray> encode(const NoteContent& content);

    /// Encodes into pieces handed to `sink`, so the note is never held whole; the pieces joined
    /// are what encode() returns. Nothing reaches the sink when the content is unencodable.
    static EncodeError encode(const NoteContent& content, const Sink& sink);

    /// Strokes held elsewhere, in drawing order; the points of a sealed one are not checked
    /// again.
    using Strokes = std::span<const StrokeToWrite>;
    /// Encodes the note with `strokes` in place of content.strokes (which is not read), so
    /// strokes an editor holds are written without first being copied into a NoteContent. The
    /// pieces are up to `pieceBytes` long (taken as kSinkPieceBytes when less); a note shorter
    /// than that by kSinkPieceBytes comes in one piece. The strokes of a large note are encoded
    /// on up to `threads` threads, this one included (0: as many as help, up to the machine's); the
    /// sink is called on this thread only. The bytes are the same whatever the length of the pieces
    /// and the number of threads.
    static EncodeError encode(const NoteContent& content, Strokes strokes, const Sink& sink,
                              qsizetype pieceBytes = kSinkPieceBytes, int threads = 0);

    /// The format byte a stroke's points are written in, chosen from its points so that every
    /// value comes back exactly; nullopt when the stroke cannot be written (a non-finite value
    /// or too many points).
    static std::optional<std::uint8_t> pointFormat(const Stroke& stroke);

    /// The note the bytes hold; 0 bytes are the empty note. On failure `error` (when given)
    /// says why. The bytes are read by the reader that reads a stream (NoteReader), in one
    /// piece.
    static std::optional<NoteContent> decode(QByteArrayView bytes, DecodeError* error = nullptr);
};

} // namespace pf::ink
