#pragma once

#include "platform/format/ByteReader.hpp"
#include "platform/format/NoteCodec.hpp"
#include "platform/format/NoteContent.hpp"
#include "platform/format/PointCodec.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pf::ink {

/// Reads the data of a strokes chunk as it arrives, in pieces of any length, into a list of
/// strokes: each stroke is decoded from the bytes at hand, and what a piece ends in the middle
/// of (a stroke's fields, a point) waits for the next piece.
///
/// Every count is checked against the chunk's length before anything is made room for, and a
/// stroke's points are made room for only as their bytes arrive, so a chunk whose length is
/// false costs no more memory than the bytes that did arrive.
class StrokeChunkReader {
public:
    /// Reads into `strokes` (which it appends to) a chunk of `length` data bytes.
    StrokeChunkReader(std::vector<Stroke>& strokes, std::int64_t length);
    /// The next bytes of the chunk's data; never more than the chunk holds.
    void read(const unsigned char* p, std::size_t n);
    /// Once every byte of the chunk is read: None when it held valid strokes, else why not.
    DecodeError result() const;

private:
    enum class Step { Count, Stroke, Points, Done, Failed };
    enum class Parse { Done, Incomplete, Failed };
    std::size_t readFields(const unsigned char* p, std::size_t n);
    Parse parseCount(ByteReader& r, bool last);
    Parse parseStroke(ByteReader& r, bool last);
    std::size_t readPoints(const unsigned char* p, std::size_t n);
    bool decodePoints(const unsigned char* in, std::size_t count);
    std::size_t pointBytes(std::uint32_t index) const;
    void nextStroke();
    Parse fail(DecodeError e);

    // A stroke's fields before its points: width, colour, view, format, points and pressure.
    static constexpr std::size_t kMostFieldBytes = 4 + 4 + 5 + 1 + 5 + 4;

    std::vector<Stroke>& strokes_;
    Step step_ = Step::Count;
    DecodeError error_ = DecodeError::None;
    // The chunk's bytes from where the parse stands (the first byte carried, if any) to its end.
    std::int64_t left_;
    // The start of what the last piece ended in the middle of, waiting for the rest.
    unsigned char carry_[kMostFieldBytes];
    std::size_t carried_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t strokesRead_ = 0;
    std::int64_t pointsInAll_ = 0;
    // The stroke whose points are being read.
    std::uint8_t format_ = 0;
    std::uint32_t points_ = 0;
    std::size_t pointBytes_ = 0;
    std::uint32_t pointsRead_ = 0;
    PointCodec::Decoder decoder_{0, nullptr, 1.0f};
};

} // namespace pf::ink
