#include "platform/format/StrokeChunkReader.hpp"

#include "platform/format/Crc32c.hpp"
#include "platform/format/HelperThreads.hpp"
#include "platform/format/NoteChunks.hpp"
#include "platform/format/PointArena.hpp"

#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <utility>

namespace pf::ink {
namespace {

using chunks::isFinite;
using chunks::unzigzag;

constexpr std::int64_t kMinStrokeBytes = 4 + 4 + 1 + 1 + 1;
// Points made room for and decoded at a time.
constexpr std::size_t kDecodeBatch = 512;
// Whole strokes of borrowed bytes go to another thread in batches of about kBatchBytes of
// points, enough to outweigh handing them over. A kept piece's go over in batches of about
// kPartBytes as they are read, so that the helpers decode while the fields are read on, and
// the last piece's side by side too. What is left at a piece's end goes over when it takes at
// least kLeastBatchBytes, else it is decoded on the spot.
constexpr std::size_t kBatchBytes = 128 * 1024;
constexpr std::size_t kPartBytes = 64 * 1024;
constexpr std::size_t kLeastBatchBytes = 16 * 1024;
// Batches being decoded at most: beyond them the reader waits, so the pieces it holds stay few.
constexpr std::size_t kMostBatches = 32;

// Decoding is bound by the memory the points are written to: more threads bring nothing more.
constexpr int kMostHelpers = 3;

// The next `count` points from `decoder` appended to `points` in batches, each made room for
// (unset) just before, so every point is written once, where it stays, while its cache lines
// are at hand. A batch that cannot be read is taken off again.
bool readBatches(PointCodec::Decoder& decoder, InkPoints& points, std::size_t count) {
    const std::size_t first = points.size();
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(count - done, kDecodeBatch);
        appendUnset(points, n);
        if (!decoder.read(points.data() + first + done, n)) {
            points.resize(first + done);
            return false;
        }
        done += n;
    }
    return true;
}

// Whether a stroke's format byte names encodings that exist.
bool isKnownFormat(std::uint8_t format) {
    return !(format & 0xf0) && PointCodec::coordMode(format) <= PointCodec::kCoordFloat &&
           PointCodec::pressureMode(format) <= PointCodec::kPressureFloat;
}

// A stroke's fields as writers put them: the view in one byte and the count of points in at
// most three, which `plain` says; any other spelling is left to the value-by-value reading.
// The bytes of the longest fields must be at hand.
struct PlainFields {
    std::uint32_t width;
    std::uint32_t color;
    std::int32_t view;
    std::uint8_t format;
    std::uint32_t points;
    std::uint32_t same; // the bits of the stroke's one pressure, or of the default one
    const unsigned char* pointsAt;
    bool plain;
};

[[gnu::always_inline]] inline PlainFields plainFields(const unsigned char* at) {
    PlainFields f;
    f.width = qFromBigEndian<std::uint32_t>(at);
    f.color = qFromBigEndian<std::uint32_t>(at + 4);
    const unsigned char* q = at + 8;
    f.view = unzigzag(q[0]);
    f.format = q[1];
    f.points = q[2] & 0x7fu;
    std::size_t countBytes = 1;
    bool more = q[2] & 0x80;
    if (more) {
        f.points |= std::uint32_t(q[3] & 0x7f) << 7;
        countBytes = 2;
        more = q[3] & 0x80;
        if (more) {
            f.points |= std::uint32_t(q[4] & 0x7f) << 14;
            countBytes = 3;
            more = q[4] & 0x80;
        }
    }
    f.plain = !(q[0] & 0x80) && !more;
    q += 2 + countBytes;
    f.same = std::bit_cast<std::uint32_t>(InkPoint{}.pressure);
    if (PointCodec::pressureMode(f.format) == PointCodec::kPressureSame) {
        f.same = qFromBigEndian<std::uint32_t>(q);
        q += 4;
    }
    f.pointsAt = q;
    return f;
}

} // namespace

// Whole strokes decoded on another thread, each into its place in the list of strokes, which
// does not move meanwhile, and the checksum of the run of bytes they lie in (the bytes before
// them that no earlier batch took included). `keep` holds the piece they are read from, when
// it is kept. A run of bytes checksummed by the reader itself comes as a batch that is done.
struct StrokeChunkReader::Batch {
    std::vector<WholeStroke> strokes;
    std::vector<StrokeRun> runs;
    QByteArrayView bytes;
    QByteArray keep;
    std::uint32_t crc = 0;
    std::uint32_t crcShift = 0; // Crc32c::lengthShift of the bytes
    bool decoded = true;
    std::atomic<bool> done = false;
};

// Counted up whenever a batch is done.
struct StrokeChunkReader::Signal {
    std::atomic<std::uint32_t> events = 0;
};

StrokeChunkReader::StrokeChunkReader(std::vector<Stroke>& strokes, std::int64_t length)
    : strokes_(strokes), left_(length) {}

// The batches still being decoded read from bytes that may go with this reader.
StrokeChunkReader::~StrokeChunkReader() {
    if (!jobs_)
        return;
    for (const std::shared_ptr<Batch>& b : batches_)
        awaitBatch(*b);
}

JobQueue& StrokeChunkReader::jobs() {
    if (!jobs_) {
        jobs_ = std::make_unique<JobQueue>(kMostHelpers);
        signal_ = std::make_shared<Signal>();
    }
    return *jobs_;
}

// The fields are read here, from the bytes this thread has just had at hand, and the whole
// strokes handed over in batches. Every byte of the piece is checksummed once, in order: by a
// batch, for the bytes up to its last stroke's end, or here, for what no batch takes (a
// stroke cut by the piece's end, the strokes decoded here, the bytes after a fault).
void StrokeChunkReader::read(const unsigned char* p, std::size_t n, const QByteArray& keep) {
    keep_ = keep;
    unchecked_ = p;
    const unsigned char* const end = p + n;
    while (n > 0 && step_ != Step::Done && step_ != Step::Failed) {
        const std::size_t used = step_ == Step::Points ? readPoints(p, n) : readFields(p, n);
        p += used;
        n -= used;
    }
    // The piece may go once it is parsed, and a batch's bytes lie in one piece: its whole
    // strokes cannot wait for the next.
    if (wholeBytes_ >= kLeastBatchBytes) {
        startBatch(end);
    } else {
        decodeWholeHere();
        checked_.crc = Crc32c::update(checked_.crc, QByteArrayView(unchecked_, end - unchecked_));
        checked_.bytes += std::size_t(end - unchecked_);
    }
    keep_ = QByteArray();
    joinBatches(kMostBatches);
}

DecodeError StrokeChunkReader::finish() {
    endChecked();
    joinBatches(0);
    // Every whole stroke comes before where the fields were read to, so points that could
    // not be read are what the chunk is refused for.
    if (wholeFailed_)
        return DecodeError::BadChunkData;
    if (step_ == Step::Failed)
        return error_;
    // The chunk ended before all its strokes did.
    return step_ == Step::Done ? DecodeError::None : DecodeError::BadChunkData;
}

// The count or a stroke's fields, read from the piece, or from what the last piece ended with
// topped up from this one. A parse is redone from the start when more bytes come, so it sees
// what it would have seen with every byte at hand; and since it ran past the bytes it had, it
// now takes more than the carried ones, and gives back only bytes of this piece.
std::size_t StrokeChunkReader::readFields(const unsigned char* p, std::size_t n) {
    if (step_ == Step::Stroke && carried_ == 0) {
        if (const std::size_t taken = readWholeStrokes(p, n))
            return taken;
    }
    const unsigned char* from = p;
    std::size_t have = n;
    const std::size_t before = carried_;
    if (before > 0) {
        const std::size_t take = std::min(n, sizeof carry_ - before);
        std::memcpy(carry_ + before, p, take);
        from = carry_;
        have = before + take;
    }
    ByteReader r(from, from + have);
    const bool last = std::int64_t(have) == left_;
    const Parse parse = step_ == Step::Count ? parseCount(r, last) : parseStroke(r, last);
    if (parse == Parse::Failed)
        return n;
    if (parse == Parse::Incomplete) {
        // Only fewer bytes than the fields can take end in their middle, so they fit.
        if (before == 0)
            std::memcpy(carry_, p, n);
        carried_ = have;
        return n;
    }
    carried_ = 0;
    left_ -= r.consumed();
    if (step_ == Step::Count) {
        nextStroke();
    } else if (points_ == 0) {
        ++strokesRead_;
        nextStroke();
    } else {
        step_ = Step::Points;
        // Most strokes come whole in a piece: their points are read on the spot.
        const std::size_t used = std::size_t(r.consumed()) - before;
        if (n - used >= pointBytes_)
            return used + readPoints(p + used, n - used);
    }
    return std::size_t(r.consumed()) - before;
}

StrokeChunkReader::Parse StrokeChunkReader::parseCount(ByteReader& r, bool last) {
    const std::uint32_t count = r.varint();
    if (r.ranOut() && !last)
        return Parse::Incomplete;
    if (r.failed())
        return fail(DecodeError::BadChunkData);
    if (count > NoteCodec::kMaxStrokes)
        return fail(DecodeError::TooLarge);
    if (std::int64_t(count) * kMinStrokeBytes > left_ - r.consumed())
        return fail(DecodeError::BadChunkData);
    count_ = count;
    // Room for the strokes whose bytes can be at hand.
    strokes_.reserve(std::size_t(std::min<std::int64_t>(count, r.remaining() / kMinStrokeBytes)));
    return Parse::Done;
}

StrokeChunkReader::Parse StrokeChunkReader::parseStroke(ByteReader& r, bool last) {
    const float width = r.f32();
    const std::uint32_t color = r.u32();
    const std::int32_t view = unzigzag(r.varint());
    const std::uint8_t format = r.u8();
    const std::uint32_t points = r.varint();
    if (r.ranOut() && !last)
        return Parse::Incomplete;
    if (r.failed() || !isKnownFormat(format))
        return fail(DecodeError::BadChunkData);
    if (!withinLimits(pointsInAll_, points))
        return fail(DecodeError::TooLarge);
    float same = InkPoint{}.pressure;
    if (PointCodec::pressureMode(format) == PointCodec::kPressureSame)
        same = r.f32();
    if (r.ranOut() && !last)
        return Parse::Incomplete;
    // Every encoding has a fixed size per point, so the stroke's length is checked here, once.
    const std::int64_t pointBytes = PointCodec::bytes(format, points);
    if (r.failed() || pointBytes > left_ - r.consumed())
        return fail(DecodeError::BadChunkData);
    pointsInAll_ += points;
    // Batches decode straight into the strokes, so the list may move only once they are done.
    if (strokes_.size() == strokes_.capacity())
        joinBatches(0);
    strokes_.push_back(Stroke{{}, width, color, view});
    format_ = format;
    points_ = points;
    pointBytes_ = std::size_t(pointBytes);
    pointsRead_ = 0;
    decoder_ = PointCodec::Decoder(format, nullptr, same);
    return Parse::Done;
}

// Most strokes lie whole in the bytes at hand, and are read here one after another, gathered
// for a batch as a run: only what their lengths and the limits depend on is read, with one
// check that the fields fit, and the batch reads the rest. Stops before the first stroke that
// does not plainly fit here, is not plainly valid, or has no points (a view or count in more
// bytes than a writer uses included): readFields then reads it as the format says, refusing
// it for the reason it gives. Returns the bytes taken.
std::size_t StrokeChunkReader::readWholeStrokes(const unsigned char* p, std::size_t n) {
    const unsigned char* at = p;
    const unsigned char* const end = p + n;
    const std::size_t batchBytes = this->batchBytes();
    // Counted in locals while the loop runs, which the compiler can keep in registers.
    const std::size_t most = strokes_.capacity();
    std::size_t made = strokes_.size();
    std::uint32_t read = strokesRead_;
    std::int64_t inAll = pointsInAll_;
    StrokeRun run{made, 0, at, 0};
    const auto endRun = [&] {
        if (run.count == 0)
            return;
        strokes_.resize(made);
        runs_.push_back(run);
    };
    while (read < count_ && std::size_t(end - at) >= kMostFieldBytes && made < most) {
        const PlainFields f = plainFields(at);
        if (!f.plain || !isKnownFormat(f.format) || f.points == 0 || !withinLimits(inAll, f.points))
            break;
        const auto pointBytes = std::size_t(PointCodec::bytes(f.format, f.points));
        if (pointBytes > std::size_t(end - f.pointsAt))
            break;
        inAll += f.points;
        ++read;
        ++made;
        ++run.count;
        run.room += PointArena::room(f.points * sizeof(InkPoint));
        wholeBytes_ += pointBytes;
        at = f.pointsAt + pointBytes;
        if (wholeBytes_ >= batchBytes) {
            endRun();
            startBatch(at);
            run = {made, 0, at, 0};
        }
    }
    endRun();
    strokesRead_ = read;
    pointsInAll_ = inAll;
    const auto used = std::size_t(at - p);
    left_ -= std::int64_t(used);
    if (used > 0 && strokesRead_ == count_)
        nextStroke();
    return used;
}

// The points at hand; a point the piece ends in the middle of is carried to the next.
std::size_t StrokeChunkReader::readPoints(const unsigned char* p, std::size_t n) {
    std::size_t used = 0;
    if (carried_ == 0 && pointsRead_ == 0 && n >= pointBytes_) { // the whole stroke at hand
        decoder_.readOnFrom(p);
        whole_.push_back({strokes_.size() - 1, points_, decoder_});
        wholeBytes_ += pointBytes_;
        pointsRead_ = points_;
        used = pointBytes_;
        left_ -= std::int64_t(used);
        if (wholeBytes_ >= batchBytes())
            startBatch(p + used);
    } else if (carried_ > 0) {
        const std::size_t size = pointBytes(pointsRead_);
        used = std::min(n, size - carried_);
        std::memcpy(carry_ + carried_, p, used);
        carried_ += used;
        if (carried_ < size)
            return n;
        carried_ = 0;
        left_ -= std::int64_t(size);
        if (!decodePoints(carry_, 1))
            return n;
    }
    if (pointsRead_ < points_) {
        // After the next point, every point of an encoding takes the same bytes.
        const std::size_t rest = n - used;
        const std::size_t next = pointBytes(pointsRead_);
        const std::size_t stride = pointBytes(points_ - 1);
        const std::size_t whole =
            rest < next ? 0
                        : std::min<std::size_t>(points_ - pointsRead_, 1 + (rest - next) / stride);
        const auto bytes = std::size_t(PointCodec::bytes(format_, pointsRead_ + whole) -
                                       PointCodec::bytes(format_, pointsRead_));
        if (whole > 0 && !decodePoints(p + used, whole))
            return n;
        used += bytes;
        left_ -= std::int64_t(bytes);
        if (pointsRead_ < points_) {
            std::memcpy(carry_, p + used, n - used);
            carried_ = n - used;
            return n;
        }
    }
    ++strokesRead_;
    nextStroke();
    return used;
}

// Points of the stroke that arrives in pieces, decoded from each piece in turn.
bool StrokeChunkReader::decodePoints(const unsigned char* in, std::size_t count) {
    InkPoints& points = strokes_.back().points;
    // All of the stroke's points have arrived: room for them at once, at their final size.
    if (pointsRead_ == 0 && count == points_)
        points.reserve(count);
    decoder_.readOnFrom(in);
    if (!readBatches(decoder_, points, count)) {
        fail(DecodeError::BadChunkData);
        return false;
    }
    pointsRead_ += std::uint32_t(count);
    return true;
}

// The whole strokes gathered so far, decoded on another thread, which checksums the bytes of
// the piece up to `end` that are not yet, first: they are then at hand for the decoding.
void StrokeChunkReader::startBatch(const unsigned char* end) {
    JobQueue& queue = jobs();
    endChecked();
    auto batch = std::make_shared<Batch>();
    batch->strokes = std::move(whole_);
    whole_ = {};
    batch->runs = std::move(runs_);
    runs_ = {};
    batch->bytes = QByteArrayView(unchecked_, end - unchecked_);
    unchecked_ = end;
    batch->keep = keep_;
    wholeBytes_ = 0;
    batches_.push_back(batch);
    queue.push([batch, strokes = strokes_.data(), signal = signal_] {
        Batch& b = *batch;
        b.crc = Crc32c::of(b.bytes);
        b.crcShift = Crc32c::lengthShift(std::size_t(b.bytes.size()));
        b.decoded = decodeWhole(strokes, b.strokes, b.runs);
        b.done = true;
        helpers::signal(signal->events);
    });
}

// Whole strokes decoded into their places in `strokes`, their points all made room for in
// one block; false at the first that cannot be read.
bool StrokeChunkReader::decodeWhole(Stroke* strokes, std::vector<WholeStroke>& whole,
                                    const std::vector<StrokeRun>& runs) {
    std::size_t bytes = 0;
    for (const WholeStroke& w : whole)
        bytes += PointArena::room(w.points * sizeof(InkPoint));
    for (const StrokeRun& r : runs)
        bytes += r.room;
    const PointArena arena(bytes);
    for (WholeStroke& w : whole) {
        InkPoints& points = strokes[w.stroke].points;
        points.reserve(w.points);
        if (!readBatches(w.decoder, points, w.points))
            return false;
    }
    for (const StrokeRun& r : runs) {
        if (!decodeRun(strokes, r))
            return false;
    }
    return true;
}

// The run's strokes, their fields read from the bytes: what the reader did not check of them
// (the width and the one pressure, which must be finite) is checked here.
bool StrokeChunkReader::decodeRun(Stroke* strokes, const StrokeRun& run) {
    const unsigned char* at = run.at;
    Stroke* const last = strokes + run.first + run.count;
    for (Stroke* s = strokes + run.first; s != last; ++s) {
        const PlainFields f = plainFields(at);
        if (!isFinite(f.width) || !isFinite(f.same))
            return false;
        s->width = std::bit_cast<float>(f.width);
        s->color = f.color;
        s->view = f.view;
        s->points.reserve(f.points);
        PointCodec::Decoder decoder(f.format, f.pointsAt, std::bit_cast<float>(f.same));
        if (!readBatches(decoder, s->points, f.points))
            return false;
        at = f.pointsAt + PointCodec::bytes(f.format, f.points);
    }
    return true;
}

// Waits until the batch is done, running queued batches meanwhile.
void StrokeChunkReader::awaitBatch(const Batch& b) {
    while (!b.done.load()) {
        if (jobs_->runOne())
            continue;
        helpers::await(signal_->events, [this, &b] { return b.done.load() || jobs_->hasQueued(); });
    }
}

// The whole strokes gathered so far, decoded on this thread.
void StrokeChunkReader::decodeWholeHere() {
    if ((!whole_.empty() || !runs_.empty()) && !decodeWhole(strokes_.data(), whole_, runs_))
        wholeFailed_ = true;
    whole_.clear();
    runs_.clear();
    wholeBytes_ = 0;
}

// Lets go of the oldest batches that are decoded, their checksums joined on, waiting for them
// while more than `mostLeft` are being decoded.
void StrokeChunkReader::joinBatches(std::size_t mostLeft) {
    while (!batches_.empty()) {
        Batch& b = *batches_.front();
        if (!b.done.load() && batches_.size() <= mostLeft)
            return;
        awaitBatch(b);
        if (!b.decoded)
            wholeFailed_ = true;
        crc_ = Crc32c::join(crc_, b.crc, b.crcShift);
        batches_.pop_front();
    }
}

// The bytes checksummed here since the last batch, queued after it as a batch that is done.
void StrokeChunkReader::endChecked() {
    if (checked_.bytes == 0)
        return;
    auto run = std::make_shared<Batch>();
    run->crc = checked_.crc;
    run->crcShift = Crc32c::lengthShift(checked_.bytes);
    run->done = true;
    batches_.push_back(std::move(run));
    checked_ = {};
}

// The points' bytes a batch gathers before it goes to a helper.
std::size_t StrokeChunkReader::batchBytes() const {
    return keep_.isNull() ? kBatchBytes : kPartBytes;
}

// The bytes of the stroke's point `index`.
std::size_t StrokeChunkReader::pointBytes(std::uint32_t index) const {
    return std::size_t(PointCodec::bytes(format_, std::int64_t(index) + 1) -
                       PointCodec::bytes(format_, index));
}

void StrokeChunkReader::nextStroke() {
    if (strokesRead_ < count_)
        step_ = Step::Stroke;
    else if (left_ != 0) // bytes left over after the last stroke
        fail(DecodeError::BadChunkData);
    else
        step_ = Step::Done;
}

StrokeChunkReader::Parse StrokeChunkReader::fail(DecodeError e) {
    error_ = e;
    step_ = Step::Failed;
    return Parse::Failed;
}

} // namespace pf::ink
