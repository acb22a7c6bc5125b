#pragma once

#include "platform/format/NoteCodec.hpp"
#include "platform/format/NoteContent.hpp"
#include "platform/format/StrokeChunkReader.hpp"

#include <QByteArray>
#include <QByteArrayView>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace pf::ink {

/// Reads a note from its bytes as they arrive, in pieces of any length, without holding them
/// whole: each chunk's checksum is taken as its pieces arrive, and its content is decoded into a
/// note that becomes the result only when every chunk has passed and the end chunk is read.
///
/// It accepts and refuses exactly what the format allows (docs/note-format.md), with the same
/// reason, whatever the lengths of the pieces: a finding is held back until every check that
/// the format puts before it has passed.
class NoteReader {
public:
    /// Takes the next bytes, which must stay as they are until finish(). Returns false once the
    /// bytes so far cannot be a note; whatever follows is then only counted.
    bool feed(QByteArrayView piece);
    /// Takes the next bytes in a piece the reader keeps a shallow copy of while it still reads
    /// from it, on other threads too: the caller writes into it no more.
    bool feed(const QByteArray& piece);
    /// Ends the bytes: the note they hold (0 bytes: the empty note), or nullopt with `error`
    /// (when given) saying why not.
    std::optional<NoteContent> finish(DecodeError* error = nullptr);

private:
    enum class Step { Signature, ChunkStart, PastLimit, Data, Checksum, End, Stopped };
    // What becomes of a chunk's data: checked only, gathered for its parser, or read as strokes.
    enum class Use { Check, Gather, Strokes };
    bool feed(QByteArrayView piece, const QByteArray& keep);
    std::size_t readSignature(const unsigned char* p, std::size_t n);
    std::size_t readChunkStart(const unsigned char* p, std::size_t n);
    std::size_t readData(const unsigned char* p, std::size_t n, const QByteArray& keep);
    std::size_t readChecksum(const unsigned char* p, std::size_t n);
    const unsigned char* frame(const unsigned char* p, std::size_t n, std::size_t want,
                               std::size_t& used);
    void beginChunk();
    void endChunk(std::uint32_t crc);
    void stop(DecodeError e);

    NoteContent note_;
    std::int64_t total_ = 0;
    Step step_ = Step::Signature;
    DecodeError error_ = DecodeError::None;
    // The signature, a chunk's length and type, or its CRC, as far as they have arrived.
    unsigned char frame_[8];
    std::size_t framed_ = 0;
    // The chunk being read.
    std::uint32_t type_ = 0;
    std::uint32_t length_ = 0;
    std::int64_t left_ = 0;
    std::uint32_t crc_ = 0;
    // What the chunk is found to be once its checksum matches, found from its type and length.
    DecodeError verdict_ = DecodeError::None;
    Use use_ = Use::Check;
    QByteArray gathered_;
    // The data of a chunk that came whole in one piece, read from there instead of gathered.
    QByteArrayView whole_;
    std::optional<StrokeChunkReader> strokes_;
    bool seenHead_ = false;
    bool seenText_ = false;
    bool seenStrokes_ = false;
    bool seenSpacers_ = false;
    bool seenPageWidth_ = false;
};

} // namespace pf::ink
