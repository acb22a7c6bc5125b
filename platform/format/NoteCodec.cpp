#include "platform/format/NoteCodec.hpp"

#include "platform/format/Crc32c.hpp"
#include "platform/format/NoteChunks.hpp"
#include "platform/format/NoteReader.hpp"
#include "platform/format/OrderedJobs.hpp"
#include "platform/format/PointCodec.hpp"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

namespace pf::ink {
namespace {

using namespace chunks;

// Revision 2 added the page width chunk.
constexpr std::uint16_t kRevision = 2;

std::uint32_t bits(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

int varintBytes(std::uint32_t v) {
    int n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

// ---- Encoding -------------------------------------------------------------------------------

// Writes into a buffer that, when full, is handed to a sink and reused, so a note can be
// streamed out without being held whole. Each write is preceded by need(), which keeps room.
class Writer {
public:
    Writer(unsigned char* buffer, qsizetype capacity, const NoteCodec::Sink* sink)
        : buffer_(buffer), end_(buffer + capacity), p_(buffer), crcFrom_(buffer), sink_(sink) {}
    bool failed() const { return failed_; }
    bool full() const { return p_ == end_; }
    /// Room for `n` bytes written directly; commit() says where they ended.
    unsigned char* claim(qsizetype n) {
        need(n);
        return p_;
    }
    void commit(unsigned char* end) { p_ = end; }
    void need(qsizetype n) {
        if (end_ - p_ < n)
            drain();
    }
    void u8(std::uint8_t v) { *p_++ = v; }
    void u16(std::uint16_t v) {
        qToBigEndian(v, p_);
        p_ += 2;
    }
    void u32(std::uint32_t v) {
        qToBigEndian(v, p_);
        p_ += 4;
    }
    void f32(float v) { u32(bits(v)); }
    void varint(std::uint32_t v) {
        while (v >= 0x80) {
            *p_++ = std::uint8_t(v | 0x80);
            v >>= 7;
        }
        *p_++ = std::uint8_t(v);
    }
    void raw(const void* data, qsizetype n) {
        const auto* from = static_cast<const unsigned char*>(data);
        while (n > 0) {
            need(1);
            const qsizetype piece = std::min<qsizetype>(n, end_ - p_);
            std::memcpy(p_, from, std::size_t(piece));
            p_ += piece;
            from += piece;
            n -= piece;
        }
    }
    /// Starts a chunk of `length` data bytes; its CRC follows from what is written up to endChunk.
    void beginChunk(std::uint32_t type, std::int64_t length) {
        need(8);
        u32(std::uint32_t(length));
        crcFrom_ = p_;
        crc_ = 0;
        inChunk_ = true;
        u32(type);
    }
    void endChunk() {
        fold();
        inChunk_ = false;
        need(4);
        u32(crc_);
    }
    /// Hands the rest to the sink; true when every byte was taken.
    bool finish() {
        drain();
        return !failed_;
    }

    // Bytes encoded and checksummed elsewhere: either put in place in the room left here, or
    // handed to the sink as a piece of their own after what is held here.
    qsizetype capacity() const { return end_ - buffer_; }
    qsizetype room() const { return end_ - p_; }
    unsigned char* at() const { return p_; }
    /// Checksums what has been written so far, so that checksums of later bytes can be joined.
    void fold() {
        if (inChunk_)
            crc_ = Crc32c::update(crc_, QByteArrayView(crcFrom_, p_ - crcFrom_));
        crcFrom_ = p_;
    }
    /// Bytes whose checksum is `crc` (and Crc32c::lengthShift their length) follow what has
    /// been written, at at() or handed on.
    void joinChecksum(std::uint32_t crc, std::uint32_t lengthShift) {
        crc_ = Crc32c::join(crc_, crc, lengthShift);
    }
    void skip(qsizetype n) { p_ = crcFrom_ = p_ + n; }
    /// Hands what is held and then `piece` to the sink; false once the sink has refused one.
    bool put(QByteArrayView piece) {
        drain();
        if (!failed_)
            failed_ = !(*sink_)(piece);
        return !failed_;
    }

private:
    void drain() {
        fold();
        // Without a sink the buffer was sized exactly, and need() asks for upper bounds only.
        if (sink_ && !failed_ && p_ != buffer_)
            failed_ = !(*sink_)(QByteArrayView(buffer_, p_ - buffer_));
        if (sink_)
            p_ = crcFrom_ = buffer_;
    }

    unsigned char* buffer_;
    unsigned char* end_;
    unsigned char* p_;
    unsigned char* crcFrom_;
    const NoteCodec::Sink* sink_;
    std::uint32_t crc_ = 0;
    bool inChunk_ = false;
    bool failed_ = false;
};

// How one stroke is written: its format and the bytes it takes.
struct StrokePlan {
    std::uint8_t format = 0;
    std::int64_t bytes = 0;
};

// A sealed stroke's format was found when it was sealed; any other stroke's points are checked.
// False when the stroke cannot be written.
bool planStroke(const StrokeToWrite& toWrite, StrokePlan& plan) {
    const Stroke& s = toWrite.stroke();
    const std::optional<std::uint8_t> format =
        toWrite.sealed() ? toWrite.sealed()->format() : NoteCodec::pointFormat(s);
    if (!format)
        return false;
    const auto n = std::int64_t(s.points.size());
    plan.format = *format;
    plan.bytes = 4 + 4 + varintBytes(zigzag(s.view)) + 1 + varintBytes(std::uint32_t(n)) +
                 PointCodec::bytes(*format, n) +
                 (PointCodec::pressureMode(*format) == PointCodec::kPressureSame ? 4 : 0);
    return true;
}

unsigned char* put32(unsigned char* o, std::uint32_t v) {
    qToBigEndian(v, o);
    return o + 4;
}
unsigned char* putVarint(unsigned char* o, std::uint32_t v) {
    while (v >= 0x80) {
        *o++ = std::uint8_t(v | 0x80);
        v >>= 7;
    }
    *o++ = std::uint8_t(v);
    return o;
}

// The most a stroke's fields before its points take.
constexpr qsizetype kMaxStrokeHeaderBytes = 4 + 4 + 5 + 1 + 5 + 4;

// The stroke's fields and its first points go through a pointer of its own, since a store
// through the writer's could change the writer's own position for all the compiler knows, which
// it would then load again after every byte. Longer strokes go on in batches that fit the
// writer's buffer.
void writeStroke(Writer& w, const Stroke& s, std::uint8_t format) {
    constexpr std::size_t kBatch = 1024;
    const InkPoints& points = s.points;
    const std::size_t first = std::min(points.size(), kBatch);
    unsigned char* o =
        w.claim(kMaxStrokeHeaderBytes + qsizetype(PointCodec::bytes(format, std::int64_t(first))));
    o = put32(o, bits(s.width));
    o = put32(o, s.color);
    o = putVarint(o, zigzag(s.view));
    *o++ = format;
    o = putVarint(o, std::uint32_t(points.size()));
    if (PointCodec::pressureMode(format) == PointCodec::kPressureSame)
        o = put32(o, bits(points.empty() ? InkPoint{}.pressure : points.front().pressure));
    w.commit(PointCodec::encode(format, points, 0, first, o));
    for (std::size_t i = first; i < points.size();) {
        const std::size_t batchEnd = std::min(points.size(), i + kBatch);
        unsigned char* batch = w.claim(qsizetype(kBatch * sizeof(InkPoint)));
        w.commit(PointCodec::encode(format, points, i, batchEnd, batch));
        i = batchEnd;
    }
}

// The exact sizes of a note's chunks and how each stroke is written, after checking every limit.
struct NotePlan {
    QByteArray text;
    std::vector<StrokePlan> strokes;
    std::int64_t strokesBytes = 0;
    std::int64_t spacersBytes = 0;
    std::int64_t total = 0;
};

// What a range of strokes takes; `writable` is false when one of them cannot be written.
struct StrokeTotals {
    std::int64_t bytes = 0;
    std::int64_t points = 0;
    bool writable = true;
};

// Plans strokes [first, end) into `out`, filled through a pointer of its own: stores through a
// vector, whose end lies on the stack, would be reloaded at every stroke.
StrokeTotals planRange(NoteCodec::Strokes strokes, StrokePlan* out, std::size_t first,
                       std::size_t end) {
    StrokeTotals totals;
    for (std::size_t i = first; i < end; ++i) {
        totals.points += std::int64_t(strokes[i].stroke().points.size());
        if (!planStroke(strokes[i], out[i])) {
            totals.writable = false;
            break;
        }
        totals.bytes += out[i].bytes;
    }
    return totals;
}

// Strokes are planned in ranges of this many, side by side when there are several.
constexpr std::size_t kPlanRange = 1024;

// Plans every stroke and sums their bytes; false when one cannot be written or the note would
// hold too many points. The ranges are independent, so they are taken on as they come, on
// several threads when the threads are awake already or some stroke's points are to be
// checked: a sealed stroke takes a few nanoseconds, less than waking a thread would.
bool planStrokes(NoteCodec::Strokes strokes, std::vector<StrokePlan>& plans, OrderedJobs& jobs,
                 std::int64_t& bytes) {
    plans.resize(strokes.size());
    const std::size_t ranges = (strokes.size() + kPlanRange - 1) / kPlanRange;
    std::vector<StrokeTotals> totals(ranges);
    const bool allSealed = std::all_of(strokes.begin(), strokes.end(),
                                       [](const StrokeToWrite& s) { return s.sealed(); });
    auto plan = [&](std::size_t r) {
        totals[r] = planRange(strokes, plans.data(), r * kPlanRange,
                              std::min(strokes.size(), (r + 1) * kPlanRange));
    };
    bool writable = true;
    if (allSealed && !jobs.started()) {
        for (std::size_t r = 0; r < ranges && writable; ++r) {
            plan(r);
            writable = totals[r].writable;
        }
    } else {
        writable = jobs.run(
            ranges, [ranges](std::size_t) { return ranges; }, plan,
            [&](std::size_t r) { return totals[r].writable; });
    }
    std::int64_t points = 0;
    for (const StrokeTotals& t : totals) {
        bytes += t.bytes;
        points += t.points;
    }
    return writable && points <= NoteCodec::kMaxPoints;
}

std::optional<NotePlan> planNote(const NoteContent& content, NoteCodec::Strokes strokes,
                                 OrderedJobs& jobs) {
    NotePlan plan;
    plan.text = content.text.toUtf8();
    if (plan.text.size() > NoteCodec::kMaxTextBytes ||
        paragraphs(QByteArrayView(plan.text)) > NoteCodec::kMaxParagraphs ||
        std::int64_t(strokes.size()) > NoteCodec::kMaxStrokes ||
        std::int64_t(content.spacers.size()) > NoteCodec::kMaxSpacers ||
        std::int64_t(content.unknown.size()) > NoteCodec::kMaxUnknownChunks ||
        (content.pageWidth != 0 && !isValidPageWidth(content.pageWidth)))
        return std::nullopt;
    plan.total = kSignatureBytes + kChunkOverhead + kHeadBytes + kChunkOverhead;
    if (content.pageWidth != 0)
        plan.total += kChunkOverhead + kPageWidthBytes;
    if (!plan.text.isEmpty())
        plan.total += kChunkOverhead + plan.text.size();
    if (!strokes.empty()) {
        std::int64_t bytes = 0;
        if (!planStrokes(strokes, plan.strokes, jobs, bytes))
            return std::nullopt;
        plan.strokesBytes = varintBytes(std::uint32_t(strokes.size())) + bytes;
        plan.total += kChunkOverhead + plan.strokesBytes;
    }
    if (!content.spacers.empty()) {
        plan.spacersBytes = varintBytes(std::uint32_t(content.spacers.size()));
        for (const Spacer& s : content.spacers) {
            if (!isFinite(bits(s.height)))
                return std::nullopt;
            plan.spacersBytes += varintBytes(zigzag(s.block)) + 4;
        }
        plan.total += kChunkOverhead + plan.spacersBytes;
    }
    for (const UnknownChunk& u : content.unknown) {
        if (!isValidType(u.type) || isCritical(u.type) || u.type == kPageWidth ||
            u.data.size() > NoteCodec::kMaxNoteBytes)
            return std::nullopt;
        plan.total += kChunkOverhead + u.data.size();
    }
    if (plan.total > NoteCodec::kMaxNoteBytes)
        return std::nullopt;
    return plan;
}

// ---- Strokes encoded side by side -------------------------------------------------------------
//
// The strokes of a large note are encoded in jobs of whole strokes, each by one thread into
// memory of its own and checksummed there while it is still in that thread's cache. The jobs
// fill pieces: the first in the room the writer has left, which is where the whole note goes
// when it fits, the others in buffers of the writer's size. The pieces reach the sink in order
// from the calling thread, and the jobs' checksums are joined into the chunk's.

// About the bytes of one job. A stroke longer than this is written by the calling thread.
constexpr std::int64_t kJobBytes = std::int64_t{32} << 10;
// Strokes that take fewer bytes than this together are not worth handing out.
constexpr std::int64_t kSideBySideBytes = 4 * kJobBytes;
// The bytes of pieces waiting for their turn, at most, unless two pieces are more.
constexpr std::int64_t kWaitingBytes = std::int64_t{16} << 20;

void writeStrokes(Writer& w, NoteCodec::Strokes strokes, const std::vector<StrokePlan>& plans,
                  std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end && !w.failed(); ++i)
        writeStroke(w, strokes[i].stroke(), plans[i].format);
}

struct StrokeJob {
    std::size_t first = 0; // the strokes [first, end)
    std::size_t end = 0;
    std::size_t piece = 0;
    qsizetype offset = 0; // where its bytes start in its piece
    qsizetype bytes = 0;
    std::uint32_t crc = 0; // of its bytes, once encoded
    // What joining its checksum multiplies the one before by, found on the job's thread.
    std::uint32_t shift = 0;
};

// The threads a note is encoded on when the caller leaves it open: the work is bound by the
// memory the points are read from, and more threads than this brought nothing more.
constexpr int kMostThreads = 8;

// The encoder's threads. For a note of many strokes they are woken at once, while the calling
// thread plans the note; otherwise only once there are strokes enough to hand out.
OrderedJobs jobsFor(int asked, NoteCodec::Strokes strokes) {
    return OrderedJobs(asked > 0 ? asked : std::min(kMostThreads, OrderedJobs::maxThreads()),
                       strokes.size() >= 2 * kPlanRange);
}

// Strokes [first, end), none longer than a job, encoded side by side.
void writeStrokesSideBySide(Writer& w, NoteCodec::Strokes strokes,
                            const std::vector<StrokePlan>& plans, std::size_t first,
                            std::size_t end, OrderedJobs& jobRunner) {
    std::vector<StrokeJob> jobs;
    std::vector<std::size_t> pieceJobs{0}; // the first job of each piece, then the job count
    std::vector<qsizetype> pieceBytes{0};
    qsizetype pieceRoom = w.room();
    for (std::size_t i = first; i < end;) {
        StrokeJob job{i, i};
        while (job.end < end && job.bytes + plans[job.end].bytes <= kJobBytes)
            job.bytes += qsizetype(plans[job.end++].bytes);
        if (pieceBytes.back() + job.bytes > pieceRoom) {
            pieceJobs.push_back(jobs.size());
            pieceBytes.push_back(0);
            pieceRoom = w.capacity();
        }
        job.piece = pieceBytes.size() - 1;
        job.offset = pieceBytes.back();
        pieceBytes.back() += job.bytes;
        jobs.push_back(job);
        i = job.end;
    }
    pieceJobs.push_back(jobs.size());
    const std::size_t pieces = pieceBytes.size();

    // Pieces after the first take turns in a ring of buffers; a piece's jobs begin once the
    // piece that last used its buffer has been handed on.
    const auto ring = std::min<std::size_t>(
        pieces - 1,
        std::max<std::size_t>(2, std::min<std::size_t>(std::size_t(2 * jobRunner.threads()),
                                                       std::size_t(kWaitingBytes / w.capacity()))));
    std::vector<std::unique_ptr<unsigned char[]>> buffers(ring);
    for (auto& b : buffers)
        b = std::make_unique_for_overwrite<unsigned char[]>(std::size_t(w.capacity()));
    unsigned char* const room = w.at();
    auto pieceAt = [&](std::size_t piece) {
        return piece == 0 ? room : buffers[(piece - 1) % ring].get();
    };

    w.fold();
    jobRunner.run(
        jobs.size(),
        [&](std::size_t consumed) {
            if (consumed >= jobs.size())
                return jobs.size();
            return pieceJobs[std::min(jobs[consumed].piece + std::max<std::size_t>(ring, 1),
                                      pieces)];
        },
        [&](std::size_t j) {
            StrokeJob& job = jobs[j];
            unsigned char* out = pieceAt(job.piece) + job.offset;
            Writer jobWriter(out, job.bytes, nullptr);
            writeStrokes(jobWriter, strokes, plans, job.first, job.end);
            job.crc = Crc32c::of(QByteArrayView(out, job.bytes));
            job.shift = Crc32c::lengthShift(std::size_t(job.bytes));
        },
        [&](std::size_t j) {
            const StrokeJob& job = jobs[j];
            w.joinChecksum(job.crc, job.shift);
            if (j + 1 != pieceJobs[job.piece + 1])
                return true;
            if (job.piece == 0) {
                w.skip(pieceBytes[0]);
                return true;
            }
            return w.put(QByteArrayView(pieceAt(job.piece), pieceBytes[job.piece]));
        });
}

// Runs of strokes no longer than a job go side by side when they are long enough together.
void writeAllStrokes(Writer& w, NoteCodec::Strokes strokes, const std::vector<StrokePlan>& plans,
                     OrderedJobs& jobs) {
    for (std::size_t i = 0; i < strokes.size() && !w.failed();) {
        std::size_t end = i;
        std::int64_t bytes = 0;
        while (end < strokes.size() && plans[end].bytes <= kJobBytes)
            bytes += plans[end++].bytes;
        if (jobs.threads() > 1 && bytes >= kSideBySideBytes)
            writeStrokesSideBySide(w, strokes, plans, i, end, jobs);
        else
            writeStrokes(w, strokes, plans, i, end);
        // Then the one longer stroke that ended the run, if any.
        if (end < strokes.size())
            writeStrokes(w, strokes, plans, end, end + 1);
        i = end + 1;
    }
}

void writeNote(const NoteContent& content, NoteCodec::Strokes strokes, const NotePlan& plan,
               Writer& w, OrderedJobs& jobs) {
    w.need(kSignatureBytes);
    w.raw(kSignature, kSignatureBytes);
    w.beginChunk(kHead, kHeadBytes);
    w.need(kHeadBytes);
    w.u16(kRevision);
    w.u32(std::uint32_t(content.pageStyle));
    w.u32(std::uint32_t(content.view));
    w.u32(std::uint32_t(content.zoom));
    w.endChunk();
    if (!plan.text.isEmpty()) {
        w.beginChunk(kText, plan.text.size());
        w.raw(plan.text.constData(), plan.text.size());
        w.endChunk();
    }
    if (!strokes.empty()) {
        w.beginChunk(kStrokes, plan.strokesBytes);
        w.need(5);
        w.varint(std::uint32_t(strokes.size()));
        writeAllStrokes(w, strokes, plan.strokes, jobs);
        w.endChunk();
    }
    if (!content.spacers.empty()) {
        w.beginChunk(kSpacers, plan.spacersBytes);
        w.need(5);
        w.varint(std::uint32_t(content.spacers.size()));
        for (const Spacer& s : content.spacers) {
            w.need(9);
            w.varint(zigzag(s.block));
            w.f32(s.height);
        }
        w.endChunk();
    }
    if (content.pageWidth != 0) {
        w.beginChunk(kPageWidth, kPageWidthBytes);
        w.need(kPageWidthBytes);
        w.u32(std::uint32_t(content.pageWidth));
        w.endChunk();
    }
    for (const UnknownChunk& u : content.unknown) {
        w.beginChunk(u.type, u.data.size());
        w.raw(u.data.constData(), u.data.size());
        w.endChunk();
    }
    w.beginChunk(kTail, 0);
    w.endChunk();
}

std::vector<StrokeToWrite> strokesOf(const NoteContent& content) {
    return {content.strokes.begin(), content.strokes.end()};
}

} // namespace

std::optional<QByteArray> NoteCodec::encode(const NoteContent& content) {
    const std::vector<StrokeToWrite> strokes = strokesOf(content);
    OrderedJobs jobs = jobsFor(0, strokes);
    const std::optional<NotePlan> plan = planNote(content, strokes, jobs);
    if (!plan)
        return std::nullopt;
    QByteArray out(qsizetype(plan->total), Qt::Uninitialized);
    Writer w(reinterpret_cast<unsigned char*>(out.data()), out.size(), nullptr);
    writeNote(content, strokes, *plan, w, jobs);
    Q_ASSERT(w.full());
    return out;
}

EncodeError NoteCodec::encode(const NoteContent& content, const Sink& sink) {
    return encode(content, strokesOf(content), sink);
}

EncodeError NoteCodec::encode(const NoteContent& content, Strokes strokes, const Sink& sink,
                              qsizetype pieceBytes, int threads) {
    OrderedJobs jobs = jobsFor(threads, strokes);
    const std::optional<NotePlan> plan = planNote(content, strokes, jobs);
    if (!plan)
        return EncodeError::Unencodable;
    // The writer asks for room by upper bounds, which kSinkPieceBytes covers, so a note that
    // fits in a piece with that to spare comes in one piece. Every byte is written before the
    // sink sees it: the buffer is left uninitialised.
    const auto capacity = qsizetype(std::min<std::int64_t>(plan->total + kSinkPieceBytes,
                                                           std::max(pieceBytes, kSinkPieceBytes)));
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(std::size_t(capacity));
    Writer w(buffer.get(), capacity, &sink);
    writeNote(content, strokes, *plan, w, jobs);
    return w.finish() ? EncodeError::None : EncodeError::SinkStopped;
}

std::optional<std::uint8_t> NoteCodec::pointFormat(const Stroke& s) {
    if (!isFinite(bits(s.width)) || std::int64_t(s.points.size()) > kMaxPointsPerStroke)
        return std::nullopt;
    const PointCodec::Summary summary = PointCodec::summarize(s.points);
    if (!summary.finite)
        return std::nullopt;
    const std::uint8_t pressure = summary.samePressure ? PointCodec::kPressureSame
                                  : PointCodec::pressuresInUnits(s.points)
                                      ? PointCodec::kPressureUnit
                                      : PointCodec::kPressureFloat;
    return PointCodec::format(summary.fixed ? PointCodec::kCoordFixed : PointCodec::kCoordFloat,
                              pressure);
}

std::optional<NoteContent> NoteCodec::decode(QByteArrayView bytes, DecodeError* error) {
    // The same reader as a stream's, given every byte in one piece.
    NoteReader reader;
    reader.feed(bytes);
    return reader.finish(error);
}

} // namespace pf::ink
