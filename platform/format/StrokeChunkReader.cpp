#include "platform/format/StrokeChunkReader.hpp"

#include "platform/format/NoteChunks.hpp"

#include <algorithm>
#include <cstring>

namespace pf::ink {
namespace {

using chunks::unzigzag;

constexpr std::int64_t kMinStrokeBytes = 4 + 4 + 1 + 1 + 1;
// Points made room for and decoded at a time.
constexpr std::size_t kDecodeBatch = 512;

} // namespace

StrokeChunkReader::StrokeChunkReader(std::vector<Stroke>& strokes, std::int64_t length)
    : strokes_(strokes), left_(length) {}

void StrokeChunkReader::read(const unsigned char* p, std::size_t n) {
    while (n > 0 && step_ != Step::Done && step_ != Step::Failed) {
        const std::size_t used = step_ == Step::Points ? readPoints(p, n) : readFields(p, n);
        p += used;
        n -= used;
    }
}

DecodeError StrokeChunkReader::result() const {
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
    if (r.failed() || (format & 0xf0) || PointCodec::coordMode(format) > PointCodec::kCoordFloat ||
        PointCodec::pressureMode(format) > PointCodec::kPressureFloat)
        return fail(DecodeError::BadChunkData);
    if (points > NoteCodec::kMaxPointsPerStroke || pointsInAll_ + points > NoteCodec::kMaxPoints)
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
    Stroke& s = strokes_.emplace_back();
    s.width = width;
    s.color = color;
    s.view = view;
    format_ = format;
    points_ = points;
    pointBytes_ = std::size_t(pointBytes);
    pointsRead_ = 0;
    decoder_ = PointCodec::Decoder(format, nullptr, same);
    return Parse::Done;
}

// The points at hand; a point the piece ends in the middle of is carried to the next.
std::size_t StrokeChunkReader::readPoints(const unsigned char* p, std::size_t n) {
    std::size_t used = 0;
    if (carried_ == 0 && pointsRead_ == 0 && n >= pointBytes_) { // the whole stroke at hand
        if (!decodePoints(p, points_))
            return n;
        used = pointBytes_;
        left_ -= std::int64_t(used);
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

// The points are decoded in batches straight into the stroke, each batch made room for just
// before, so every point is written where it stays while its cache lines are still at hand.
bool StrokeChunkReader::decodePoints(const unsigned char* in, std::size_t count) {
    std::vector<InkPoint>& points = strokes_.back().points;
    // All of the stroke's points have arrived: room for them at once, at their final size.
    if (pointsRead_ == 0 && count == points_)
        points.reserve(count);
    decoder_.readOnFrom(in);
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(count - done, kDecodeBatch);
        points.resize(pointsRead_ + n);
        if (!decoder_.read(points.data() + pointsRead_, n)) {
            fail(DecodeError::BadChunkData);
            return false;
        }
        pointsRead_ += std::uint32_t(n);
        done += n;
    }
    return true;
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
