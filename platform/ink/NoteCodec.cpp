/*
 * Turns a note into a chunked big-endian byte format and back without changing a stored value.
 * Encoding measures the note first, takes one buffer, then writes the signature, the head, the
 * sections that are not empty, the carried-over unknown chunks and an empty end chunk. Decoding
 * checks the signature, then walks the chunks, testing each checksum before the data is
 * interpreted. Strokes are written in a compact form where their values allow it exactly, so the
 * size planning, the writing and the reading of a stroke must change together.
 */
#include "platform/ink/NoteCodec.hpp"

#include "platform/ink/Crc32c.hpp"

#include <QStringDecoder>
#include <QtEndian>
#include <bit>
#include <cmath>
#include <cstring>

namespace pf::ink {
namespace {

// "\x89QNT\r\n\x1a" then the format generation: a non-ASCII first byte keeps text tools away,
// CR LF shows line-ending conversion, ^Z stops a DOS type command.
constexpr unsigned char kSignature[8] = {0x89, 'Q', 'N', 'T', '\r', '\n', 0x1a, 0x01};
// The last signature byte is compared apart from the first seven, so a different generation is
// told from data that is no note.
constexpr qsizetype kSignatureBytes = 8;
constexpr std::uint16_t kRevision = 1;
constexpr std::int64_t kChunkOverhead = 12; // length, type, CRC

// The first letter lands in the highest byte, so a big-endian write puts the letters in reading
// order: "HEAD" becomes 0x48454144. The array type admits only four characters and the terminator.
constexpr std::uint32_t fourCc(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}
constexpr std::uint32_t kHead = fourCc("HEAD");
constexpr std::uint32_t kText = fourCc("TEXT");
constexpr std::uint32_t kStrokes = fourCc("STRK");
constexpr std::uint32_t kSpacers = fourCc("SPAC");
constexpr std::uint32_t kTail = fourCc("TAIL");
// The revision as 16 bits, then page style, view and zoom as 32 bits each: 14 bytes. The reader
// demands exactly this length, so a further field here would make existing notes unreadable.
constexpr std::int64_t kHeadBytes = 2 + 4 + 4 + 4;

bool isLetter(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isValidType(std::uint32_t type) {
    return isLetter(type >> 24) && isLetter((type >> 16) & 0xff) && isLetter((type >> 8) & 0xff) &&
           isLetter(type & 0xff);
}
// Bit 5 of the first letter: lower case marks a chunk that a reader may skip.
bool isCritical(std::uint32_t type) {
    // "STRK" starts with 0x53, where the bit is clear, so it is critical; a type starting with 's'
    // (0x73) has it set.
    return ((type >> 24) & 0x20) == 0;
}

// Stroke point encodings, held in the stroke's format byte.
constexpr std::uint8_t kCoordFixed = 0;    // 1/256ths: the first point as i32, then i16 steps
constexpr std::uint8_t kCoordFloat = 1;    // x, y as IEEE floats
constexpr std::uint8_t kPressureSame = 0;  // one float for the whole stroke
constexpr std::uint8_t kPressureUnit = 1;  // per point, a multiple of 1/65535 as u16
constexpr std::uint8_t kPressureFloat = 2; // per point, an IEEE float
// The low two bits hold the coordinate mode and the next two the pressure mode: format 5 means
// float coordinates with 16-bit pressures. The upper four bits must be zero.
constexpr std::uint8_t coordMode(std::uint8_t format) {
    return format & 0x3;
}
constexpr std::uint8_t pressureMode(std::uint8_t format) {
    return (format >> 2) & 0x3;
}
// Width, colour, then one byte each for the view, the format and the point count: 11 bytes. It is
// a floor used to test a claimed stroke count, so it must not exceed what the shortest stroke
// takes.
constexpr std::int64_t kMinStrokeBytes = 4 + 4 + 1 + 1 + 1;

// Values are compared by bit pattern because == treats -0 and +0 as equal, and a round trip has to
// keep them apart.
std::uint32_t bits(float v) {
    return std::bit_cast<std::uint32_t>(v);
}
// An exponent of all ones marks an infinity or a NaN.
bool isFinite(std::uint32_t floatBits) {
    return (floatBits & 0x7f800000) != 0x7f800000;
}

// Multiplying by 256 is exact for a float, so v is a whole number of 1/256ths when v * 256 is a
// whole number; it comes back exactly as float(q) / 256. -0 would come back as +0: not fixed.
float fromFixed(std::int32_t q) {
    return float(q) * (1.0f / 256.0f);
}
// 1.5 gives 384 and is accepted; 0.1 gives about 25.6, is cut to 25 and refused because 25 does
// not convert back to the same value.
bool toFixed(float v, std::int32_t& q) {
    const float s = v * 256.0f;
    // Written as a negated comparison so that a NaN is refused too. The bound also keeps the
    // conversion to a 32-bit integer defined.
    if (!(std::fabs(s) < 2147483648.0f))
        return false;
    q = std::int32_t(s);
    return float(q) == s && !(q == 0 && std::signbit(v));
}
// In 1/256ths of a unit the range runs from -128 to just under 128 units between neighbouring
// points.
bool fitsStep(std::int64_t step) {
    return step >= -32768 && step <= 32767;
}

float fromUnit(std::uint16_t q) {
    return float(double(q) / 65535.0);
}
// Succeeds only when the 16-bit value decodes to the very same float. 1.0 gives 65535 and passes;
// 0.5 gives 32768, which decodes to about 0.5000076, so it is refused.
bool toUnit(float v, std::uint16_t& q) {
    const double d = double(v) * 65535.0;
    if (!(d >= 0 && d <= 65535))
        return false;
    q = std::uint16_t(d + 0.5);
    return bits(fromUnit(q)) == bits(v);
}

// Folds the sign into the lowest bit so that small negative numbers stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3. Without it -1 would take five bytes; with it -64 to 63 take one.
std::uint32_t zigzag(std::int32_t v) {
    return (std::uint32_t(v) << 1) ^ std::uint32_t(-std::int32_t(std::uint32_t(v) >> 31));
}
// The lowest bit selects whether the remaining bits are inverted: 3 gives 1 ^ -1, which is -2.
std::int32_t unzigzag(std::uint32_t u) {
    return std::int32_t(u >> 1) ^ -std::int32_t(u & 1);
}
// Must agree with Writer::varint, since buffer sizes rest on it: 127 takes one byte, 128 two, and
// the largest 32-bit value five.
int varintBytes(std::uint32_t v) {
    int n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

// ---- Encoding -------------------------------------------------------------------------------

// Writes into a buffer that was sized exactly beforehand.
class Writer {
public:
    // No method checks for room; the caller has to establish it before writing.
    explicit Writer(unsigned char* p) : p_(p) {}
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
    // Seven bits a byte, lowest first, with the high bit set while more follow: 300 is written as
    // 0xAC 0x02.
    void varint(std::uint32_t v) {
        while (v >= 0x80) {
            *p_++ = std::uint8_t(v | 0x80);
            v >>= 7;
        }
        *p_++ = std::uint8_t(v);
    }
    void raw(const void* data, qsizetype n) {
        // The source may be null when there is nothing to copy, and memcpy is not promised to
        // accept that even for zero bytes.
        if (n > 0)
            std::memcpy(p_, data, size_t(n));
        p_ += n;
    }
    /// Starts a chunk; its length and CRC are filled in by endChunk.
    unsigned char* beginChunk(std::uint32_t type) {
        unsigned char* start = p_;
        p_ += 4;
        u32(type);
        return start;
    }
    void endChunk(unsigned char* start) {
        // The eight bytes taken off are the length and type fields: the stored length counts the
        // data alone.
        const auto length = std::uint32_t(p_ - start - 8);
        qToBigEndian(length, start);
        // The checksum covers the type and the data but not the length, hence a start four bytes
        // in and four bytes more than the length. decodeChunks computes it over the same span.
        u32(Crc32c::of(QByteArrayView(start + 4, qsizetype(length) + 4)));
    }
    unsigned char* position() const { return p_; }

private:
    unsigned char* p_;
};

// How one stroke is written, chosen from its points so that every value comes back exactly.
struct StrokePlan {
    std::uint8_t format = 0;
    std::int64_t bytes = 0;
};

// Fails for a value that is not finite or for too many points. The byte count must match what
// writeStroke then emits, because the room check in encode relies on it.
std::optional<StrokePlan> planStroke(const Stroke& s) {
    if (!isFinite(bits(s.width)) || std::int64_t(s.points.size()) > NoteCodec::kMaxPointsPerStroke)
        return std::nullopt;
    const auto n = std::int64_t(s.points.size());
    bool fixed = true;
    std::int32_t px = 0, py = 0;
    // The fixed form needs each coordinate on the 1/256 grid and each step within 16 bits, so a
    // single point that breaks either rule turns the whole stroke to floats and ends the scan.
    for (std::size_t i = 0; i < s.points.size() && fixed; ++i) {
        std::int32_t qx = 0, qy = 0;
        fixed = toFixed(s.points[i].x, qx) && toFixed(s.points[i].y, qy) &&
                (i == 0 || (fitsStep(std::int64_t(qx) - px) && fitsStep(std::int64_t(qy) - py)));
        px = qx;
        py = qy;
    }
    // Coordinates that passed toFixed are finite already, so only a stroke that falls back to
    // floats needs this second look.
    if (!fixed)
        for (const InkPoint& p : s.points)
            if (!isFinite(bits(p.x)) || !isFinite(bits(p.y)))
                return std::nullopt;
    // Stays true for a stroke without points, which therefore also takes the shared-pressure form.
    bool same = true;
    for (const InkPoint& p : s.points) {
        if (!isFinite(bits(p.pressure)))
            return std::nullopt;
        same = same && bits(p.pressure) == bits(s.points.front().pressure);
    }
    // Tried only when pressures differ, since one shared float is shorter; a single pressure that
    // does not come back exactly switches the stroke to float pressures.
    bool unit = !same;
    std::uint16_t q;
    for (std::size_t i = 0; i < s.points.size() && unit; ++i)
        unit = toUnit(s.points[i].pressure, q);
    const std::uint8_t pressure = same ? kPressureSame : unit ? kPressureUnit : kPressureFloat;

    // A hundred fixed points take 8 + 99 * 4 = 404 bytes instead of 800. With 16-bit pressures
    // (200 bytes), a one-byte view and a one-byte count the stroke comes to 615 bytes.
    const std::int64_t coordBytes = !fixed ? n * 8 : n > 0 ? 8 + (n - 1) * 4 : 0;
    const std::int64_t pressureBytes = pressure == kPressureSame   ? 4
                                       : pressure == kPressureUnit ? n * 2
                                                                   : n * 4;
    return StrokePlan{std::uint8_t((fixed ? kCoordFixed : kCoordFloat) | pressure << 2),
                      4 + 4 + varintBytes(zigzag(s.view)) + 1 + varintBytes(std::uint32_t(n)) +
                          coordBytes + pressureBytes};
}

// The format must be the one planStroke chose for this same stroke: the results of toFixed and
// toUnit are not checked again here.
void writeStroke(Writer& w, const Stroke& s, std::uint8_t format) {
    w.f32(s.width);
    w.u32(s.color);
    w.varint(zigzag(s.view));
    w.u8(format);
    w.varint(std::uint32_t(s.points.size()));
    const std::uint8_t pressure = pressureMode(format);
    // The shared pressure comes before the points and is written even for an empty stroke, with
    // the default value, because the reader expects a float there whatever the point count.
    if (pressure == kPressureSame)
        w.f32(s.points.empty() ? InkPoint{}.pressure : s.points.front().pressure);
    const bool fixed = coordMode(format) == kCoordFixed;
    std::int32_t px = 0, py = 0;
    for (std::size_t i = 0; i < s.points.size(); ++i) {
        const InkPoint& p = s.points[i];
        if (fixed) {
            std::int32_t qx = 0, qy = 0;
            toFixed(p.x, qx);
            toFixed(p.y, qy);
            if (i == 0) {
                w.u32(std::uint32_t(qx));
                w.u32(std::uint32_t(qy));
            } else {
                // The plan has shown that the step fits 16 bits, so the cast loses nothing; a step
                // of -3 is stored as 0xFFFD and sign-extended on reading.
                w.u16(std::uint16_t(qx - px));
                w.u16(std::uint16_t(qy - py));
            }
            px = qx;
            py = qy;
        } else {
            w.f32(p.x);
            w.f32(p.y);
        }
        if (pressure == kPressureUnit) {
            std::uint16_t q = 0;
            toUnit(p.pressure, q);
            w.u16(q);
        } else if (pressure == kPressureFloat) {
            w.f32(p.pressure);
        }
    }
}

// ---- Decoding -------------------------------------------------------------------------------

// Reads a chunk's data; any read past the end marks the reader failed and yields zeros.
class Reader {
public:
    Reader(const unsigned char* p, const unsigned char* end) : p_(p), end_(end) {}
    // Once set the flag stays set, so a caller can make several reads and test it once afterwards,
    // before using the values.
    bool failed() const { return failed_; }
    bool atEnd() const { return p_ == end_; }
    std::int64_t remaining() const { return end_ - p_; }
    void fail() { failed_ = true; }
    std::uint8_t u8() { return have(1) ? *p_++ : 0; }
    std::uint16_t u16() {
        if (!have(2))
            return 0;
        const auto v = qFromBigEndian<std::uint16_t>(p_);
        p_ += 2;
        return v;
    }
    std::uint32_t u32() {
        if (!have(4))
            return 0;
        const auto v = qFromBigEndian<std::uint32_t>(p_);
        p_ += 4;
        return v;
    }
    /// A finite float; a NaN or infinity fails the reader.
    float f32() {
        // The value is returned even when it is not finite, so the caller has to look at failed().
        const std::uint32_t v = u32();
        if (!isFinite(v))
            failed_ = true;
        return std::bit_cast<float>(v);
    }
    // Takes at most five bytes. The fifth may add only four bits, and the test for that also
    // refuses a fifth byte that claims another one follows. 0xAC 0x02 gives 300.
    std::uint32_t varint() {
        std::uint32_t v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            if (p_ == end_)
                break;
            const std::uint8_t b = *p_++;
            if (shift == 28 && b > 0x0f)
                break; // more than 32 bits
            v |= std::uint32_t(b & 0x7f) << shift;
            if (!(b & 0x80))
                return v;
        }
        failed_ = true;
        return 0;
    }
    /// Unchecked reads for loops whose length was checked beforehand.
    float f32Unchecked(bool& finite) {
        // A bad value clears the caller's flag instead of failing the reader, so the caller must
        // test that flag after its loop.
        const auto v = qFromBigEndian<std::uint32_t>(p_);
        p_ += 4;
        finite = finite && isFinite(v);
        return std::bit_cast<float>(v);
    }
    std::uint32_t u32Unchecked() {
        const auto v = qFromBigEndian<std::uint32_t>(p_);
        p_ += 4;
        return v;
    }
    std::uint16_t u16Unchecked() {
        const auto v = qFromBigEndian<std::uint16_t>(p_);
        p_ += 2;
        return v;
    }

private:
    bool have(std::int64_t n) {
        if (end_ - p_ >= n)
            return true;
        failed_ = true;
        // Moving to the end makes later checked reads fail as well; otherwise a one-byte read
        // could still succeed on the leftovers of a failed four-byte one.
        p_ = end_;
        return false;
    }
    const unsigned char* p_;
    const unsigned char* end_;
    bool failed_ = false;
};

DecodeError readHead(Reader r, NoteContent& note) {
    // The exact length is settled here, so none of the reads below can run out. The values are
    // stored without a range check, leaving that to whoever uses them.
    if (r.remaining() != kHeadBytes)
        return DecodeError::BadChunkData;
    r.u16(); // the writer's revision: for diagnosis only
    note.pageStyle = std::int32_t(r.u32());
    note.view = std::int32_t(r.u32());
    note.zoom = std::int32_t(r.u32());
    return DecodeError::None;
}

DecodeError readText(QByteArrayView data, NoteContent& note) {
    if (data.size() > NoteCodec::kMaxTextBytes)
        return DecodeError::TooLarge;
    // A leading BOM is text like any other: keep it as U+FEFF instead of dropping it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
    // The stateless flag makes a multi-byte character cut off at the end an error instead of
    // something kept for a next call.
    note.text = decoder.decode(data);
    return decoder.hasError() ? DecodeError::BadChunkData : DecodeError::None;
}

// The points of one stroke. Every encoding has a fixed size per point, so the whole stroke's
// length is checked once, before the points are allocated, and the loop reads unchecked.
template <std::uint8_t Pressure>
bool readPointsAs(Reader& r, std::vector<InkPoint>& points, std::uint32_t count, bool fixed,
                  float same) {
    // Gathered over the whole loop and tested once at the end, which spares an early exit for each
    // point.
    bool finite = true;
    // The pressure form is fixed at compile time, so the loops carry no branch for it. The shared
    // form consumes no bytes.
    auto readPressure = [&]() {
        if constexpr (Pressure == kPressureUnit)
            return fromUnit(r.u16Unchecked());
        else if constexpr (Pressure == kPressureFloat)
            return r.f32Unchecked(finite);
        else
            return same;
    };
    points.reserve(count);
    if (!fixed) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const float x = r.f32Unchecked(finite);
            const float y = r.f32Unchecked(finite);
            points.push_back({x, y, readPressure()});
        }
        return finite;
    }
    // An empty fixed stroke stores no first point, so reading one would go past the length that
    // was checked.
    if (count == 0)
        return true;
    // Steps wrap modulo 2^32, so no input can overflow; any value comes back finite.
    std::uint32_t qx = r.u32Unchecked();
    std::uint32_t qy = r.u32Unchecked();
    points.push_back({fromFixed(std::int32_t(qx)), fromFixed(std::int32_t(qy)), readPressure()});
    for (std::uint32_t i = 1; i < count; ++i) {
        // Sign extension comes before the unsigned addition: 0xFFFD becomes 2^32 - 3, and adding
        // that takes 3 away.
        qx += std::uint32_t(std::int16_t(r.u16Unchecked()));
        qy += std::uint32_t(std::int16_t(r.u16Unchecked()));
        points.push_back(
            {fromFixed(std::int32_t(qx)), fromFixed(std::int32_t(qy)), readPressure()});
    }
    return finite;
}

DecodeError readPoints(Reader& r, Stroke& s, std::uint8_t format, std::uint32_t count) {
    const std::uint8_t pressure = pressureMode(format);
    const bool fixed = coordMode(format) == kCoordFixed;
    float same = InkPoint{}.pressure;
    if (pressure == kPressureSame)
        same = r.f32();
    const std::int64_t n = count;
    // The same sums as in planStroke, without the shared pressure, which has been read by now. The
    // arithmetic is in 64 bits, so a 32-bit count cannot overflow it.
    const std::int64_t bytes = (!fixed  ? n * 8
                                : n > 0 ? 8 + (n - 1) * 4
                                        : 0) +
                               (pressure == kPressureUnit    ? n * 2
                                : pressure == kPressureFloat ? n * 4
                                                             : 0);
    if (r.failed() || bytes > r.remaining())
        return DecodeError::BadChunkData;
    // Chooses the loop once for the stroke rather than once for each point.
    const bool finite =
        pressure == kPressureUnit    ? readPointsAs<kPressureUnit>(r, s.points, count, fixed, same)
        : pressure == kPressureFloat ? readPointsAs<kPressureFloat>(r, s.points, count, fixed, same)
                                     : readPointsAs<kPressureSame>(r, s.points, count, fixed, same);
    return finite ? DecodeError::None : DecodeError::BadChunkData;
}

DecodeError readStrokes(Reader r, NoteContent& note) {
    const std::uint32_t count = r.varint();
    if (r.failed())
        return DecodeError::BadChunkData;
    if (count > NoteCodec::kMaxStrokes)
        return DecodeError::TooLarge;
    // Tested before the resize, so a short chunk cannot make the reader allocate strokes it has no
    // data for: a count of 1000 needs at least 11000 bytes.
    if (std::int64_t(count) * kMinStrokeBytes > r.remaining())
        return DecodeError::BadChunkData;
    note.strokes.resize(count);
    std::int64_t total = 0;
    for (Stroke& s : note.strokes) {
        s.width = r.f32();
        s.color = r.u32();
        s.view = unzigzag(r.varint());
        const std::uint8_t format = r.u8();
        const std::uint32_t points = r.varint();
        // Besides a failed read this refuses set bits in the upper half of the format byte and
        // mode numbers without a meaning, such as 0x0C with pressure mode 3.
        if (r.failed() || (format & 0xf0) || coordMode(format) > kCoordFloat ||
            pressureMode(format) > kPressureFloat)
            return DecodeError::BadChunkData;
        // The limit on points holds for the note as a whole as well as for each stroke, so the sum
        // is tested before this stroke's points are allocated.
        total += points;
        if (points > NoteCodec::kMaxPointsPerStroke || total > NoteCodec::kMaxPoints)
            return DecodeError::TooLarge;
        if (const DecodeError e = readPoints(r, s, format, points); e != DecodeError::None)
            return e;
    }
    // Bytes left over after the last stroke make the chunk invalid.
    return r.atEnd() ? DecodeError::None : DecodeError::BadChunkData;
}

DecodeError readSpacers(Reader r, NoteContent& note) {
    const std::uint32_t count = r.varint();
    if (r.failed())
        return DecodeError::BadChunkData;
    if (count > NoteCodec::kMaxSpacers)
        return DecodeError::TooLarge;
    // A spacer takes at least a one-byte block number and a four-byte height.
    if (std::int64_t(count) * 5 > r.remaining())
        return DecodeError::BadChunkData;
    note.spacers.resize(count);
    for (Spacer& s : note.spacers) {
        s.block = unzigzag(r.varint());
        s.height = r.f32();
    }
    // One test after the loop is enough because the failed flag stays set; a failed read yields
    // zero and the loop still ends at the count.
    return !r.failed() && r.atEnd() ? DecodeError::None : DecodeError::BadChunkData;
}

// Succeeds only by reaching the end chunk, so data that stops after any earlier chunk is reported
// as truncated. On failure the note may be partly filled, and the caller has to drop it.
DecodeError decodeChunks(const unsigned char* p, const unsigned char* end, NoteContent& note) {
    bool seenHead = false, seenText = false, seenStrokes = false, seenSpacers = false;
    for (;;) {
        if (end - p < kChunkOverhead)
            return DecodeError::Truncated;
        const std::uint32_t length = qFromBigEndian<std::uint32_t>(p);
        const std::uint32_t type = qFromBigEndian<std::uint32_t>(p + 4);
        if (length > NoteCodec::kMaxNoteBytes)
            return DecodeError::TooLarge;
        // The room is worked out by subtraction before any pointer is advanced by the length, so
        // no pointer is formed outside the input.
        if (std::int64_t(length) > end - p - kChunkOverhead)
            return DecodeError::Truncated;
        if (!isValidType(type))
            return DecodeError::BadChunkType;
        const unsigned char* data = p + 8;
        if (qFromBigEndian<std::uint32_t>(data + length) !=
            Crc32c::of(QByteArrayView(p + 4, qsizetype(length) + 4)))
            return DecodeError::BadChecksum;
        // Moves past the checksum before the type is looked at, since the end chunk compares this
        // position with the end of the input.
        p = data + length + 4;

        if (!seenHead && type != kHead)
            return DecodeError::BadLayout;
        const Reader r(data, data + length);
        DecodeError e = DecodeError::None;
        // Reports whether a section was met before and marks it as met, so a second one is a
        // layout error instead of replacing the first. Unknown chunks may repeat.
        auto once = [](bool& seen) {
            const bool again = seen;
            seen = true;
            return again;
        };
        switch (type) {
        case kHead:
            e = once(seenHead) ? DecodeError::BadLayout : readHead(r, note);
            break;
        case kText:
            e = once(seenText) ? DecodeError::BadLayout
                               : readText(QByteArrayView(data, qsizetype(length)), note);
            break;
        case kStrokes:
            e = once(seenStrokes) ? DecodeError::BadLayout : readStrokes(r, note);
            break;
        case kSpacers:
            e = once(seenSpacers) ? DecodeError::BadLayout : readSpacers(r, note);
            break;
        case kTail:
            if (length != 0)
                return DecodeError::BadChunkData;
            // Nothing may follow the end chunk.
            return p == end ? DecodeError::None : DecodeError::BadLayout;
        default:
            if (isCritical(type))
                return DecodeError::UnknownCritical;
            if (std::int64_t(note.unknown.size()) >= NoteCodec::kMaxUnknownChunks)
                return DecodeError::TooLarge;
            // The data is copied, so it does not depend on the input buffer. The order is kept,
            // and encode writes these chunks back just before the end chunk.
            note.unknown.push_back(
                {type, QByteArray(reinterpret_cast<const char*>(data), qsizetype(length))});
        }
        if (e != DecodeError::None)
            return e;
    }
}

} // namespace

// Gives no result when a limit is exceeded, a stroke or spacer value is not finite, or an unknown
// chunk has an unsuitable type.
std::optional<QByteArray> NoteCodec::encode(const NoteContent& content) {
    const QByteArray text = content.text.toUtf8();
    if (text.size() > kMaxTextBytes || std::int64_t(content.strokes.size()) > kMaxStrokes ||
        std::int64_t(content.spacers.size()) > kMaxSpacers ||
        std::int64_t(content.unknown.size()) > kMaxUnknownChunks)
        return std::nullopt;

    // Everything but the strokes is measured exactly; the strokes get a bound (their encoding
    // is chosen while they are written, one stroke at a time, so their points are read once).
    std::int64_t afterStrokes = kChunkOverhead; // the end chunk
    // An empty section is left out altogether; the writing below tests the same conditions, so the
    // two must stay in step.
    if (!content.spacers.empty()) {
        afterStrokes += kChunkOverhead + varintBytes(std::uint32_t(content.spacers.size()));
        for (const Spacer& s : content.spacers) {
            if (!isFinite(bits(s.height)))
                return std::nullopt;
            afterStrokes += varintBytes(zigzag(s.block)) + 4;
        }
    }
    for (const UnknownChunk& u : content.unknown) {
        // Refusing critical types also keeps an unknown chunk from posing as one of the sections
        // written here, as their names start with a capital.
        if (!isValidType(u.type) || isCritical(u.type) || u.data.size() > kMaxNoteBytes)
            return std::nullopt;
        afterStrokes += kChunkOverhead + u.data.size();
    }
    const std::int64_t beforeStrokes = kSignatureBytes + kChunkOverhead + kHeadBytes +
                                       (text.isEmpty() ? 0 : kChunkOverhead + text.size());
    std::int64_t strokesBound = 0;
    if (!content.strokes.empty()) {
        std::int64_t points = 0;
        for (const Stroke& s : content.strokes)
            points += std::int64_t(s.points.size());
        if (points > kMaxPoints)
            return std::nullopt;
        // Five bytes for the longest stroke count. A stroke needs at most 4 + 4 + 5 + 1 + 5 + 4 =
        // 23 bytes besides its points, and a point at most three floats. Two strokes with 300
        // points in all give 12 + 5 + 46 + 3600 = 3663.
        strokesBound = kChunkOverhead + 5 + std::int64_t(content.strokes.size()) * 23 + points * 12;
    }
    if (beforeStrokes + afterStrokes > kMaxNoteBytes)
        return std::nullopt;
    // At the limit the bound may be above the true size: the strokes are then checked as they go.
    const std::int64_t capacity =
        std::min(beforeStrokes + strokesBound + afterStrokes, kMaxNoteBytes);

    QByteArray out(qsizetype(capacity), Qt::Uninitialized);
    auto* begin = reinterpret_cast<unsigned char*>(out.data());
    Writer w(begin);
    w.raw(kSignature, kSignatureBytes);
    unsigned char* chunk = w.beginChunk(kHead);
    w.u16(kRevision);
    w.u32(std::uint32_t(content.pageStyle));
    w.u32(std::uint32_t(content.view));
    w.u32(std::uint32_t(content.zoom));
    w.endChunk(chunk);
    if (!text.isEmpty()) {
        chunk = w.beginChunk(kText);
        w.raw(text.constData(), text.size());
        w.endChunk(chunk);
    }
    if (!content.strokes.empty()) {
        chunk = w.beginChunk(kStrokes);
        w.varint(std::uint32_t(content.strokes.size()));
        // Stops short of the strokes' checksum and of the chunks that follow, so a stroke is
        // written only if those still fit behind it.
        const std::int64_t room = capacity - afterStrokes - 4; // the strokes' CRC
        for (const Stroke& s : content.strokes) {
            const std::optional<StrokePlan> plan = planStroke(s);
            if (!plan || (w.position() - begin) + plan->bytes > room)
                return std::nullopt;
            writeStroke(w, s, plan->format);
        }
        w.endChunk(chunk);
    }
    if (!content.spacers.empty()) {
        chunk = w.beginChunk(kSpacers);
        w.varint(std::uint32_t(content.spacers.size()));
        for (const Spacer& s : content.spacers) {
            w.varint(zigzag(s.block));
            w.f32(s.height);
        }
        w.endChunk(chunk);
    }
    for (const UnknownChunk& u : content.unknown) {
        chunk = w.beginChunk(u.type);
        w.raw(u.data.constData(), u.data.size());
        w.endChunk(chunk);
    }
    // An end chunk has no data: a zero length, the type and a checksum over the type alone, 12
    // bytes.
    w.endChunk(w.beginChunk(kTail));
    // Cuts off the part of the stroke bound that was not used, which was never initialised.
    out.truncate(w.position() - begin);
    // The bound can be far above the true size, but giving memory back may mean a copy, so that is
    // done only for more than 64 KiB.
    if (out.capacity() - out.size() > 65536)
        out.squeeze();
    return out;
}

std::optional<NoteContent> NoteCodec::decode(QByteArrayView bytes, DecodeError* error) {
    auto failWith = [error](DecodeError e) -> std::optional<NoteContent> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    // Set at the start, so a caller that passes a pointer finds None there after success, whatever
    // it held before.
    if (error)
        *error = DecodeError::None;
    // No bytes at all count as a new, empty note, not as an error.
    if (bytes.isEmpty())
        return NoteContent{};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Compares only as many bytes as there are: the first three signature bytes alone are reported
    // as truncated, three different ones as not a note.
    const qsizetype head = std::min(bytes.size(), kSignatureBytes - 1);
    if (std::memcmp(p, kSignature, size_t(head)) != 0)
        return failWith(DecodeError::NotANote);
    if (bytes.size() < kSignatureBytes)
        return failWith(DecodeError::Truncated);
    if (p[kSignatureBytes - 1] != kSignature[kSignatureBytes - 1])
        return failWith(DecodeError::UnsupportedVersion);
    if (bytes.size() > kMaxNoteBytes)
        return failWith(DecodeError::TooLarge);
    // Filled locally and returned only on success, so a caller never sees part of a note.
    NoteContent note;
    const DecodeError e = decodeChunks(p + kSignatureBytes, p + bytes.size(), note);
    if (e != DecodeError::None)
        return failWith(e);
    return note;
}

} // namespace pf::ink
