#pragma once

#include "platform/format/ByteReader.hpp"
#include "platform/format/JobQueue.hpp"
#include "platform/format/NoteCodec.hpp"
#include "platform/format/NoteContent.hpp"
#include "platform/format/PointCodec.hpp"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace pf::ink {

/// Reads the data of a strokes chunk as it arrives, in pieces of any length, into a list of
/// strokes: each stroke is decoded from the bytes at hand, and what a piece ends in the middle
/// of (a stroke's fields, a point) waits for the next piece.
///
/// Every count is checked against the chunk's length before anything is made room for, and a
/// stroke's points are made room for only as their bytes arrive, so a chunk whose length is
/// false costs no more memory than the bytes that did arrive.
///
/// The strokes that come whole in a piece are decoded on other threads, a batch of them at a
/// time, while the fields are read on; a stroke that arrives in pieces is decoded as they come.
/// A batch decodes into its strokes' places and checksums the bytes they lie in, and finish()
/// waits for the last and joins the checksums in order.
class StrokeChunkReader {
public:
    /// Reads into `strokes` (which it appends to) a chunk of `length` data bytes.
    StrokeChunkReader(std::vector<Stroke>& strokes, std::int64_t length);
    /// Waits for the batches still being decoded.
    ~StrokeChunkReader();
    StrokeChunkReader(const StrokeChunkReader&) = delete;
    StrokeChunkReader& operator=(const StrokeChunkReader&) = delete;
    /// The next bytes of the chunk's data; never more than the chunk holds. They must stay as
    /// they are until finish(), or else be held by `keep` (a piece the reader may keep a
    /// shallow copy of while it needs the bytes).
    void read(const unsigned char* p, std::size_t n, const QByteArray& keep = {});
    /// Once every byte of the chunk is read: every stroke decoded, and None when the chunk held
    /// valid strokes, else why not.
    DecodeError finish();
    /// After finish(): the checksum of every data byte read (Crc32c::of them all), taken in
    /// runs where they are decoded and joined.
    std::uint32_t checksum() const { return crc_; }

private:
    enum class Step { Count, Stroke, Points, Done, Failed };
    // A stroke whose points are all in the piece at hand, decoded before the piece is let go.
    struct WholeStroke {
        std::size_t stroke;
        std::uint32_t points;
        PointCodec::Decoder decoder; // reading from the piece
    };
    // Strokes that lie one after another in the piece at hand, from `at`, in the fields a
    // writer makes: the reader has checked what their lengths depend on, and the rest of their
    // fields are read where their points are decoded.
    struct StrokeRun {
        std::size_t first;   // the first one's place in the list of strokes
        std::uint32_t count; // how many
        const unsigned char* at;
        std::size_t room; // PointArena::room() of their point lists together
    };
    struct Batch;
    struct Signal;
    enum class Parse { Done, Incomplete, Failed };
    JobQueue& jobs();
    std::size_t readFields(const unsigned char* p, std::size_t n);
    Parse parseCount(ByteReader& r, bool last);
    Parse parseStroke(ByteReader& r, bool last);
    std::size_t readWholeStrokes(const unsigned char* p, std::size_t n);
    static bool withinLimits(std::int64_t pointsBefore, std::uint32_t points) {
        return points <= NoteCodec::kMaxPointsPerStroke &&
               pointsBefore + points <= NoteCodec::kMaxPoints;
    }
    std::size_t readPoints(const unsigned char* p, std::size_t n);
    bool decodePoints(const unsigned char* in, std::size_t count);
    void startBatch(const unsigned char* end);
    void endChecked();
    void decodeWholeHere();
    static bool decodeWhole(Stroke* strokes, std::vector<WholeStroke>& whole,
                            const std::vector<StrokeRun>& runs);
    static bool decodeRun(Stroke* strokes, const StrokeRun& run);
    void joinBatches(std::size_t mostLeft);
    void awaitBatch(const Batch& b);
    std::size_t batchBytes() const;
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
    // The whole strokes of the batch being gathered, and the bytes of their points.
    std::vector<WholeStroke> whole_;
    std::vector<StrokeRun> runs_;
    std::size_t wholeBytes_ = 0;
    // The piece the strokes being gathered are read from, when the caller lets it be kept.
    QByteArray keep_;
    // The first byte of the piece at hand that no batch has, nor this thread checksummed; and
    // the checksum of the bytes this thread has checksummed since the last batch.
    const unsigned char* unchecked_ = nullptr;
    struct {
        std::uint32_t crc = 0;
        std::size_t bytes = 0;
    } checked_;
    // Batches being decoded, oldest first.
    std::deque<std::shared_ptr<Batch>> batches_;
    std::unique_ptr<JobQueue> jobs_;
    std::shared_ptr<Signal> signal_;
    // A whole stroke's points could not be read.
    bool wholeFailed_ = false;
    // The checksum of the data bytes up to the oldest batch not yet joined.
    std::uint32_t crc_ = 0;
};

} // namespace pf::ink
