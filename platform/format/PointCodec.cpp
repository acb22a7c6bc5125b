#include "platform/format/PointCodec.hpp"

#include <QtEndian>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PF_INK_POINTS_AVX2 1
#endif

namespace pf::ink {
namespace {

static_assert(sizeof(InkPoint) == 3 * sizeof(float) && offsetof(InkPoint, y) == 4 &&
              offsetof(InkPoint, pressure) == 8);

using Summary = PointCodec::Summary;
constexpr std::uint8_t kCoordFixed = PointCodec::kCoordFixed;
constexpr std::uint8_t kPressureSame = PointCodec::kPressureSame;
constexpr std::uint8_t kPressureUnit = PointCodec::kPressureUnit;
constexpr std::uint8_t kPressureFloat = PointCodec::kPressureFloat;

std::uint32_t bits(float v) {
    return std::bit_cast<std::uint32_t>(v);
}
bool isFinite(std::uint32_t floatBits) {
    return (floatBits & 0x7f800000) != 0x7f800000;
}

// Multiplying by 256 is exact for a float, so v is a whole number q of 1/256ths when v * 256 is
// a whole number; it comes back exactly as float(q) / 256.
float fromFixed(std::int32_t q) {
    return float(q) * (1.0f / 256.0f);
}
float fromUnit(std::uint16_t q) {
    return float(double(q) / 65535.0);
}

// Multiplying by 256 is exact. A value outside the i32 range (or NaN) is swapped, through a
// mask rather than a branch, for 0.5, which is no whole number; so float(q) != s flags it
// along with every value off the grid.
std::uint32_t offGrid(float v) {
    const float s = v * 256.0f;
    const std::uint32_t b = bits(s);
    const std::uint32_t inRange = 0u - std::uint32_t((b & 0x7fffffffu) < bits(2147483648.0f));
    const auto q = std::int32_t(std::bit_cast<float>((b & inRange) | (bits(0.5f) & ~inRange)));
    return std::uint32_t(float(q) != s) | std::uint32_t(b == 0x80000000u);
}
// Both values are whole numbers below 2^31, so a step within 16 bits is computed exactly and a
// larger one cannot round into the range.
std::uint32_t farStep(float v, float from) {
    const float d = v * 256.0f - from * 256.0f;
    return std::uint32_t(d < -32768.0f) | std::uint32_t(!(d <= 32767.0f));
}

// ---- The portable path ----------------------------------------------------------------------

using Floats4 = float __attribute__((vector_size(16)));
using Ints4 = std::int32_t __attribute__((vector_size(16)));
using Bits4 = std::uint32_t __attribute__((vector_size(16)));

Floats4 loadFloats4(const unsigned char* from) {
    Floats4 v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

// The checks of offGrid() and farStep() for four values at once, and the finiteness and
// pressure tests, each lane masked to the values it applies to.
struct LaneChecks {
    Bits4 bad{};       // a coordinate off the grid or too far from the point before
    Bits4 nonFinite{}; // any value NaN or infinite
    Bits4 differ{};    // a pressure other than the first
    /// Without `Grid`, only the finiteness and pressure tests: once a stroke is known to be off
    /// the grid, the rest of its points need no more.
    template <bool Grid> void add(Floats4 v, Floats4 before, Bits4 coord, Bits4 firstPressure) {
        nonFinite |= Bits4((Bits4(v) & 0x7f800000u) == 0x7f800000u);
        differ |= (Bits4(v) ^ firstPressure) & ~coord;
        if constexpr (!Grid)
            return;
        const Floats4 s = v * 256.0f;
        const Bits4 b = Bits4(s);
        const Bits4 inRange = Bits4((b & 0x7fffffffu) < bits(2147483648.0f));
        const Floats4 whole = Floats4((b & inRange) | (bits(0.5f) & ~inRange));
        const Floats4 back =
            __builtin_convertvector(__builtin_convertvector(whole, Ints4), Floats4);
        const Bits4 off = Bits4(back != s) | Bits4(b == 0x80000000u);
        const Floats4 d = s - before * 256.0f;
        const Bits4 far = Bits4(d < -32768.0f) | ~Bits4(d <= 32767.0f);
        bad |= (off | far) & coord;
    }
    static std::uint32_t any(Bits4 v) { return v[0] | v[1] | v[2] | v[3]; }
};

// One pass with no branches: four points (twelve floats, three vectors) at a time, each value
// beside the one three floats (a point) before it.
Summary summarizePortable(const InkPoint* p, std::size_t n) {
    Summary summary;
    if (n == 0)
        return summary;
    const std::uint32_t first = bits(p[0].pressure);
    std::uint32_t bad = offGrid(p[0].x) | offGrid(p[0].y);
    std::uint32_t nonFinite = std::uint32_t(!isFinite(bits(p[0].x))) |
                              std::uint32_t(!isFinite(bits(p[0].y))) |
                              std::uint32_t(!isFinite(first));
    std::uint32_t differ = 0;
    std::size_t i = 1;
    if (n > 4) {
        // Lanes of four points from a point boundary: x y p x | y p x y | p x y p.
        const Bits4 coord0{~0u, ~0u, 0, ~0u}, coord1{~0u, 0, ~0u, ~0u}, coord2{0, ~0u, ~0u, 0};
        const Bits4 firstPressure{first, first, first, first};
        LaneChecks lanes;
        const auto* bytes = reinterpret_cast<const unsigned char*>(p);
        auto group = [&]<bool Grid>(std::size_t from) {
            const unsigned char* at = bytes + from * sizeof(InkPoint);
            const unsigned char* before = at - sizeof(InkPoint);
            lanes.add<Grid>(loadFloats4(at), loadFloats4(before), coord0, firstPressure);
            lanes.add<Grid>(loadFloats4(at + 16), loadFloats4(before + 16), coord1, firstPressure);
            lanes.add<Grid>(loadFloats4(at + 32), loadFloats4(before + 32), coord2, firstPressure);
        };
        // A stroke off the grid mostly shows it in its first points.
        for (; i + 4 <= n; i += 4) {
            if (LaneChecks::any(lanes.bad))
                break;
            group.template operator()<true>(i);
        }
        for (; i + 4 <= n; i += 4)
            group.template operator()<false>(i);
        bad |= LaneChecks::any(lanes.bad);
        nonFinite |= LaneChecks::any(lanes.nonFinite);
        differ |= LaneChecks::any(lanes.differ);
    }
    for (; i < n; ++i) {
        bad |= offGrid(p[i].x) | offGrid(p[i].y) | farStep(p[i].x, p[i - 1].x) |
               farStep(p[i].y, p[i - 1].y);
        nonFinite |= std::uint32_t(!isFinite(bits(p[i].x))) |
                     std::uint32_t(!isFinite(bits(p[i].y))) |
                     std::uint32_t(!isFinite(bits(p[i].pressure)));
        differ |= bits(p[i].pressure) ^ first;
    }
    summary.fixed = bad == 0;
    summary.finite = nonFinite == 0;
    summary.samePressure = differ == 0;
    return summary;
}

unsigned char* put16(unsigned char* o, std::uint16_t v) {
    qToBigEndian(v, o);
    return o + 2;
}
unsigned char* put32(unsigned char* o, std::uint32_t v) {
    qToBigEndian(v, o);
    return o + 4;
}

// Calls f<Fixed, Pressure>() for the format's encodings, so that each loop is built for one.
template <typename F> decltype(auto) withEncoding(std::uint8_t format, F&& f) {
    const std::uint8_t pressure = PointCodec::pressureMode(format);
    if (PointCodec::coordMode(format) == kCoordFixed) {
        if (pressure == kPressureSame)
            return f.template operator()<true, kPressureSame>();
        if (pressure == kPressureUnit)
            return f.template operator()<true, kPressureUnit>();
        return f.template operator()<true, kPressureFloat>();
    }
    if (pressure == kPressureSame)
        return f.template operator()<false, kPressureSame>();
    if (pressure == kPressureUnit)
        return f.template operator()<false, kPressureUnit>();
    return f.template operator()<false, kPressureFloat>();
}

// Inlined everywhere, so the vectorised kernels finish a stroke's last points in their own code.
template <bool Fixed, std::uint8_t Pressure>
[[gnu::always_inline]] inline unsigned char* encodeAs(const InkPoint* points, std::size_t from,
                                                      std::size_t to, unsigned char* o) {
    // The summary found every coordinate a whole number of 1/256ths: no check here.
    std::int32_t px = 0, py = 0;
    if (Fixed && from > 0) {
        px = std::int32_t(points[from - 1].x * 256.0f);
        py = std::int32_t(points[from - 1].y * 256.0f);
    }
    for (std::size_t i = from; i < to; ++i) {
        const InkPoint& p = points[i];
        if constexpr (Fixed) {
            const auto qx = std::int32_t(p.x * 256.0f);
            const auto qy = std::int32_t(p.y * 256.0f);
            if (i == 0)
                o = put32(put32(o, std::uint32_t(qx)), std::uint32_t(qy));
            else
                o = put16(put16(o, std::uint16_t(qx - px)), std::uint16_t(qy - py));
            px = qx;
            py = qy;
        } else {
            o = put32(put32(o, bits(p.x)), bits(p.y));
        }
        if constexpr (Pressure == kPressureUnit)
            o = put16(o, std::uint16_t(double(p.pressure) * 65535.0 + 0.5));
        else if constexpr (Pressure == kPressureFloat)
            o = put32(o, bits(p.pressure));
    }
    return o;
}

unsigned char* encodePortable(std::uint8_t format, const InkPoint* points, std::size_t from,
                              std::size_t to, unsigned char* o) {
    return withEncoding(format, [&]<bool Fixed, std::uint8_t Pressure>() {
        return encodeAs<Fixed, Pressure>(points, from, to, o);
    });
}

// The running coordinates of the fixed encoding, and where the bytes go on.
struct ReadState {
    const unsigned char* in;
    bool started;
    std::uint32_t qx;
    std::uint32_t qy;
};

// The loop reads through a local pointer without checks: the caller has checked that the
// bytes are there.
template <bool Fixed, std::uint8_t Pressure>
[[gnu::always_inline]] inline bool decodeAs(ReadState& st, InkPoint* out, std::size_t count,
                                            float same) {
    const unsigned char* in = st.in;
    auto get16 = [&in]() {
        const auto v = qFromBigEndian<std::uint16_t>(in);
        in += 2;
        return v;
    };
    auto get32 = [&in]() {
        const auto v = qFromBigEndian<std::uint32_t>(in);
        in += 4;
        return v;
    };
    std::uint32_t nonFinite = 0; // stays clear of the exponent mask unless a value is NaN or inf
    std::uint32_t qx = st.qx, qy = st.qy;
    for (std::size_t i = 0; i < count; ++i) {
        InkPoint& p = out[i];
        if constexpr (Fixed) {
            // Steps wrap modulo 2^32, so no input can overflow; any value comes back finite.
            if (!st.started) {
                qx = get32();
                qy = get32();
                st.started = true;
            } else {
                qx += std::uint32_t(std::int16_t(get16()));
                qy += std::uint32_t(std::int16_t(get16()));
            }
            p.x = fromFixed(std::int32_t(qx));
            p.y = fromFixed(std::int32_t(qy));
        } else {
            const std::uint32_t x = get32(), y = get32();
            nonFinite |= ~x & 0x7f800000 ? 0 : 1;
            nonFinite |= ~y & 0x7f800000 ? 0 : 1;
            p.x = std::bit_cast<float>(x);
            p.y = std::bit_cast<float>(y);
        }
        if constexpr (Pressure == kPressureUnit) {
            p.pressure = fromUnit(get16());
        } else if constexpr (Pressure == kPressureFloat) {
            const std::uint32_t v = get32();
            nonFinite |= ~v & 0x7f800000 ? 0 : 1;
            p.pressure = std::bit_cast<float>(v);
        } else {
            p.pressure = same;
        }
    }
    st.in = in;
    st.qx = qx;
    st.qy = qy;
    return nonFinite == 0;
}

bool decodePortable(std::uint8_t format, ReadState& st, InkPoint* out, std::size_t count,
                    float same) {
    return withEncoding(format, [&]<bool Fixed, std::uint8_t Pressure>() {
        return decodeAs<Fixed, Pressure>(st, out, count, same);
    });
}

// ---- The AVX2 path --------------------------------------------------------------------------
//
// Eight points are 24 floats, three vectors, from a point boundary; their lanes hold
//   x0 y0 p0 x1 y1 p1 x2 y2 | p2 x3 y3 p3 x4 y4 p4 x5 | y5 p5 x6 y6 p6 x7 y7 p7.
// The kernels cover the two encodings most strokes use (grid coordinates with one pressure,
// and floats throughout) and leave the ends of a stroke to the portable code.

#ifdef PF_INK_POINTS_AVX2
#define PF_AVX2 __attribute__((target("avx2")))

// Which lanes of the three vectors hold coordinates (all ones) rather than a pressure.
PF_AVX2 __m256i coordLanes(int v) {
    const int c = -1;
    switch (v) {
    case 0:
        return _mm256_setr_epi32(c, c, 0, c, c, 0, c, c);
    case 1:
        return _mm256_setr_epi32(0, c, c, 0, c, c, 0, c);
    default:
        return _mm256_setr_epi32(c, 0, c, c, 0, c, c, 0);
    }
}

// Eight points as three vectors whose 128-bit halves each hold four points, the first four in
// the low half and the next four in the high one:  x0 y0 p0 x1 | y1 p1 x2 y2 | p2 x3 y3 p3.
// Then every shuffle stays within a half, which is cheaper than one across the halves.
PF_AVX2 __m256i loadHalves(const float* at) {
    return _mm256_castps_si256(
        _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(at)), _mm_loadu_ps(at + 12), 1));
}

// The pairs of coordinates among them: x0 y0 x1 y1 | x4 y4 x5 y5 and x2 y2 x3 y3 | x6 y6 x7 y7.
PF_AVX2 __m256i lowPairs(__m256i in0, __m256i in1) {
    return _mm256_unpacklo_epi64(in0, _mm256_alignr_epi8(in1, in0, 12));
}
PF_AVX2 __m256i highPairs(__m256i in1, __m256i in2) {
    return _mm256_unpackhi_epi64(in1, _mm256_alignr_epi8(in2, in1, 12));
}
// Eight points from `at`: their coordinates in 1/256ths as those pairs, and their pressures
// (p0 p1 p2 p3 | p4 p5 p6 p7).
struct EightPoints {
    __m256 low;
    __m256 high;
    __m256i pressures;
};
PF_AVX2 EightPoints eightPoints(const float* at) {
    const __m256i in0 = loadHalves(at), in1 = loadHalves(at + 4), in2 = loadHalves(at + 8);
    const __m256 scale = _mm256_set1_ps(256.0f);
    return {_mm256_mul_ps(_mm256_castsi256_ps(lowPairs(in0, in1)), scale),
            _mm256_mul_ps(_mm256_castsi256_ps(highPairs(in1, in2)), scale),
            _mm256_blend_epi32(_mm256_blend_epi32(in2, in0, 0x44), in1, 0x22)};
}

// The pairs before those: the pair before the first is at the top of `before`'s high half.
PF_AVX2 __m256i pairsBeforeLow(__m256i low, __m256i high, __m256i before) {
    return _mm256_alignr_epi8(low, _mm256_permute2x128_si256(high, before, 0x03), 8);
}
PF_AVX2 __m256i pairsBeforeHigh(__m256i low, __m256i high) {
    return _mm256_alignr_epi8(high, low, 8);
}

PF_AVX2 bool anySet(__m256i v) {
    return !_mm256_testz_si256(v, v);
}

PF_AVX2 Summary summarizeAvx2(const InkPoint* p, std::size_t n) {
    Summary summary;
    if (n == 0)
        return summary;
    const auto* f = reinterpret_cast<const float*>(p);
    const std::uint32_t first = bits(p[0].pressure);
    const __m256i firstPressure = _mm256_set1_epi32(std::int32_t(first));
    const __m256i coord[3] = {coordLanes(0), coordLanes(1), coordLanes(2)};

    // The grid test first, with the pressures compared on the way: for a stroke on the grid
    // with one pressure, that is all there is to know, since its coordinates are then finite.
    //
    // The checks of offGrid() and farStep() for eight coordinates at a time, in 1/256ths: off
    // the grid when converting to i32 and back changes the value. Out of the i32 range or NaN,
    // the conversion gives 0x80000000, which no value in the range (whose magnitude is below
    // 2^31) truncates to, so that result marks those as offGrid()'s 0.5 does; and -0 has
    // those bits. Both are kept as the smallest i32 seen. The steps are kept as the largest
    // and smallest seen; a step that is NaN comes only from a value flagged already.
    std::uint32_t bad = offGrid(p[0].x) | offGrid(p[0].y);
    std::uint32_t differ = 0;
    __m256 offLanes = _mm256_setzero_ps();
    __m256i lowest = _mm256_set1_epi32(std::numeric_limits<std::int32_t>::max());
    __m256 largestStep = _mm256_set1_ps(-std::numeric_limits<float>::infinity());
    __m256 smallestStep = _mm256_set1_ps(std::numeric_limits<float>::infinity());
    __m256i differLanes = _mm256_setzero_si256();
    __m256i before =
        _mm256_castps_si256(_mm256_setr_ps(0, 0, 0, 0, 0, 0, p[0].x * 256.0f, p[0].y * 256.0f));
    auto check = [&](__m256 s, __m256 previous) PF_AVX2 {
        const __m256i q = _mm256_cvttps_epi32(s);
        offLanes = _mm256_or_ps(offLanes, _mm256_cmp_ps(_mm256_cvtepi32_ps(q), s, _CMP_NEQ_UQ));
        lowest = _mm256_min_epi32(lowest, _mm256_min_epi32(q, _mm256_castps_si256(s)));
        const __m256 step = _mm256_sub_ps(s, previous);
        largestStep = _mm256_max_ps(largestStep, step);
        smallestStep = _mm256_min_ps(smallestStep, step);
    };
    std::size_t i = 1;
    for (; i + 8 <= n && !anySet(_mm256_castps_si256(offLanes)); i += 8) {
        const EightPoints eight = eightPoints(f + 3 * i);
        const __m256i low = _mm256_castps_si256(eight.low);
        const __m256i high = _mm256_castps_si256(eight.high);
        check(_mm256_castsi256_ps(low), _mm256_castsi256_ps(pairsBeforeLow(low, high, before)));
        check(_mm256_castsi256_ps(high), _mm256_castsi256_ps(pairsBeforeHigh(low, high)));
        before = high;
        differLanes =
            _mm256_or_si256(differLanes, _mm256_xor_si256(eight.pressures, firstPressure));
    }
    const __m256 far =
        _mm256_or_ps(_mm256_cmp_ps(smallestStep, _mm256_set1_ps(-32768.0f), _CMP_LT_OQ),
                     _mm256_cmp_ps(largestStep, _mm256_set1_ps(32767.0f), _CMP_NLE_UQ));
    const __m256i outOrNegativeZero =
        _mm256_cmpeq_epi32(lowest, _mm256_set1_epi32(std::numeric_limits<std::int32_t>::min()));
    bad |= std::uint32_t(anySet(
        _mm256_or_si256(_mm256_castps_si256(_mm256_or_ps(offLanes, far)), outOrNegativeZero)));
    if (!bad) {
        for (; i < n; ++i) {
            bad |= offGrid(p[i].x) | offGrid(p[i].y) | farStep(p[i].x, p[i - 1].x) |
                   farStep(p[i].y, p[i - 1].y);
            differ |= bits(p[i].pressure) ^ first;
        }
    }
    differ |= std::uint32_t(anySet(differLanes));
    if (!bad && !differ) {
        summary.finite = isFinite(first);
        return summary;
    }

    // Otherwise every value is tested for finiteness and every pressure against the first.
    summary.fixed = !bad;
    const __m256i exponent = _mm256_set1_epi32(0x7f800000);
    __m256i nonFiniteLanes = _mm256_setzero_si256();
    differLanes = _mm256_setzero_si256();
    std::size_t j = 0;
    for (; j + 8 <= n; j += 8) {
        for (int k = 0; k < 3; ++k) {
            const __m256i v = _mm256_castps_si256(_mm256_loadu_ps(f + 3 * j + 8 * k));
            nonFiniteLanes = _mm256_or_si256(
                nonFiniteLanes, _mm256_cmpeq_epi32(_mm256_and_si256(v, exponent), exponent));
            differLanes = _mm256_or_si256(
                differLanes, _mm256_andnot_si256(coord[k], _mm256_xor_si256(v, firstPressure)));
        }
    }
    std::uint32_t nonFinite = std::uint32_t(anySet(nonFiniteLanes));
    differ = std::uint32_t(anySet(differLanes));
    for (; j < n; ++j) {
        nonFinite |= std::uint32_t(!isFinite(bits(p[j].x))) |
                     std::uint32_t(!isFinite(bits(p[j].y))) |
                     std::uint32_t(!isFinite(bits(p[j].pressure)));
        differ |= bits(p[j].pressure) ^ first;
    }
    summary.finite = !nonFinite;
    summary.samePressure = !differ;
    return summary;
}

// The byte order of each 16-bit (or 32-bit) word reversed, in both 128-bit halves.
PF_AVX2 __m256i swap16() {
    return _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4,
                            7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
}
PF_AVX2 __m256i swap32() {
    return _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6,
                            5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
}

// Grid coordinates with one pressure: eight steps of (i16 dx, i16 dy) at a time. Each half's
// coordinates are gathered into pairs (x0 y0 x1 y1 and x2 y2 x3 y3), turned into 1/256ths,
// and each pair less the pair before it is packed into 16 bits.
PF_AVX2 unsigned char* encodeFixedSameAvx2(const InkPoint* points, std::size_t from, std::size_t to,
                                           unsigned char* o) {
    if (from == 0 && to > 0) {
        o = encodeAs<true, kPressureSame>(points, 0, 1, o);
        from = 1;
    }
    if (from >= to)
        return o;
    const auto* f = reinterpret_cast<const float*>(points);
    // The pair before the first, at the top of the high half, where the loop keeps the last.
    __m256i last = _mm256_setr_epi32(0, 0, 0, 0, 0, 0, std::int32_t(points[from - 1].x * 256.0f),
                                     std::int32_t(points[from - 1].y * 256.0f));
    std::size_t i = from;
    for (; i + 8 <= to; i += 8) {
        const EightPoints eight = eightPoints(f + 3 * i);
        const __m256i qa = _mm256_cvttps_epi32(eight.low);
        const __m256i qb = _mm256_cvttps_epi32(eight.high);
        const __m256i da = _mm256_sub_epi32(qa, pairsBeforeLow(qa, qb, last));
        const __m256i db = _mm256_sub_epi32(qb, pairsBeforeHigh(qa, qb));
        last = qb;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o),
                            _mm256_shuffle_epi8(_mm256_packs_epi32(da, db), swap16()));
        o += 32;
    }
    return encodeAs<true, kPressureSame>(points, i, to, o);
}

// Floats throughout: the points' own bytes, each 32-bit word in big-endian order.
PF_AVX2 unsigned char* encodeFloatsAvx2(const InkPoint* points, std::size_t from, std::size_t to,
                                        unsigned char* o) {
    const auto* in = reinterpret_cast<const unsigned char*>(points + from);
    const std::size_t n = (to - from) * sizeof(InkPoint);
    std::size_t k = 0;
    for (; k + 32 <= n; k += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + k), _mm256_shuffle_epi8(v, swap32()));
    }
    for (; k < n; k += 4) {
        std::uint32_t w;
        std::memcpy(&w, in + k, 4);
        put32(o + k, w);
    }
    return o + n;
}

// Grid coordinates with one pressure: eight steps at a time, four in each 128-bit half, are
// widened to i32 pairs and summed up, each half's sums are added to the running pair, and the
// coordinates are spread out between the pressures.
PF_AVX2 bool decodeFixedSameAvx2(ReadState& st, InkPoint* out, std::size_t count, float same) {
    std::size_t i = 0;
    if (!st.started && count > 0) {
        decodeAs<true, kPressureSame>(st, out, 1, same);
        i = 1;
    }
    auto* f = reinterpret_cast<float*>(out);
    const __m256 pressure = _mm256_set1_ps(same);
    const __m256 unit = _mm256_set1_ps(1.0f / 256.0f);
    __m256i running = _mm256_set1_epi64x(std::int64_t(std::uint64_t(st.qy) << 32 | st.qx));
    const unsigned char* in = st.in;
    for (; i + 8 <= count; i += 8) {
        const __m256i steps =
            _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)), swap16());
        in += 32;
        // Steps 0 1 | 4 5 and 2 3 | 6 7 as i32 pairs, then their sums within each half.
        __m256i low = _mm256_srai_epi32(_mm256_unpacklo_epi16(steps, steps), 16);
        __m256i high = _mm256_srai_epi32(_mm256_unpackhi_epi16(steps, steps), 16);
        low = _mm256_add_epi32(low, _mm256_slli_si256(low, 8));
        high = _mm256_add_epi32(high, _mm256_slli_si256(high, 8));
        high = _mm256_add_epi32(high, _mm256_unpackhi_epi64(low, low));
        // Each half's total: the low one is added to the high half, both to what follows.
        const __m256i totals = _mm256_unpackhi_epi64(high, high);
        const __m256i base =
            _mm256_add_epi32(running, _mm256_permute2x128_si256(totals, totals, 0x08));
        running = _mm256_add_epi32(
            running, _mm256_add_epi32(totals, _mm256_permute2x128_si256(totals, totals, 0x01)));
        const __m256 a = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(low, base)), unit);
        const __m256 b = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(high, base)), unit);
        // x0 y0 p x1 | y1 p x2 y2 | p x3 y3 p in each half, then the halves put in order.
        const __m256 o0 =
            _mm256_blend_ps(_mm256_permute_ps(a, _MM_SHUFFLE(2, 1, 1, 0)), pressure, 0x44);
        const __m256 o1 =
            _mm256_blend_ps(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 3, 3)), pressure, 0x22);
        const __m256 o2 =
            _mm256_blend_ps(_mm256_permute_ps(b, _MM_SHUFFLE(0, 3, 2, 0)), pressure, 0x99);
        float* o = f + 3 * i;
        _mm256_storeu_ps(o, _mm256_permute2f128_ps(o0, o1, 0x20));
        _mm256_storeu_ps(o + 8, _mm256_permute2f128_ps(o2, o0, 0x30));
        _mm256_storeu_ps(o + 16, _mm256_permute2f128_ps(o1, o2, 0x31));
    }
    st.in = in;
    st.qx = std::uint32_t(_mm256_extract_epi32(running, 0));
    st.qy = std::uint32_t(_mm256_extract_epi32(running, 1));
    return decodeAs<true, kPressureSame>(st, out + i, count - i, same);
}

// Floats throughout: each 32-bit word byte-swapped into place, its exponent tested on the way.
PF_AVX2 bool decodeFloatsAvx2(ReadState& st, InkPoint* out, std::size_t count) {
    auto* o = reinterpret_cast<unsigned char*>(out);
    const std::size_t n = count * sizeof(InkPoint);
    const __m256i exponent = _mm256_set1_epi32(0x7f800000);
    __m256i nonFinite = _mm256_setzero_si256();
    std::size_t k = 0;
    for (; k + 32 <= n; k += 32) {
        const __m256i v = _mm256_shuffle_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(st.in + k)), swap32());
        nonFinite =
            _mm256_or_si256(nonFinite, _mm256_cmpeq_epi32(_mm256_and_si256(v, exponent), exponent));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + k), v);
    }
    bool finite = !anySet(nonFinite);
    for (; k < n; k += 4) {
        const std::uint32_t w = qFromBigEndian<std::uint32_t>(st.in + k);
        finite = finite && isFinite(w);
        std::memcpy(o + k, &w, 4);
    }
    st.in += n;
    return finite;
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#undef PF_AVX2
#endif

bool fast(PointCodec::Path path) {
#ifdef PF_INK_POINTS_AVX2
    return path == PointCodec::Path::Fastest && hasAvx2();
#else
    (void)path;
    return false;
#endif
}

constexpr std::uint8_t kFixedSame = PointCodec::format(kCoordFixed, kPressureSame);
constexpr std::uint8_t kFloats = PointCodec::format(PointCodec::kCoordFloat, kPressureFloat);

} // namespace

PointCodec::Summary PointCodec::summarize(std::span<const InkPoint> points, Path path) {
#ifdef PF_INK_POINTS_AVX2
    if (fast(path))
        return summarizeAvx2(points.data(), points.size());
#endif
    (void)path;
    return summarizePortable(points.data(), points.size());
}

bool PointCodec::pressuresInUnits(std::span<const InkPoint> points) {
    for (const InkPoint& p : points) {
        const double d = double(p.pressure) * 65535.0;
        if (!(d >= 0 && d <= 65535) || bits(fromUnit(std::uint16_t(d + 0.5))) != bits(p.pressure))
            return false;
    }
    return true;
}

unsigned char* PointCodec::encode(std::uint8_t format, std::span<const InkPoint> points,
                                  std::size_t from, std::size_t to, unsigned char* out, Path path) {
#ifdef PF_INK_POINTS_AVX2
    if (fast(path) && format == kFixedSame)
        return encodeFixedSameAvx2(points.data(), from, to, out);
    if (fast(path) && format == kFloats)
        return encodeFloatsAvx2(points.data(), from, to, out);
#endif
    (void)path;
    return encodePortable(format, points.data(), from, to, out);
}

bool PointCodec::Decoder::read(InkPoint* out, std::size_t count, Path path) {
    ReadState st{in_, started_, qx_, qy_};
    bool finite;
#ifdef PF_INK_POINTS_AVX2
    if (fast(path) && format_ == kFixedSame)
        finite = decodeFixedSameAvx2(st, out, count, same_);
    else if (fast(path) && format_ == kFloats)
        finite = decodeFloatsAvx2(st, out, count);
    else
#endif
        finite = decodePortable(format_, st, out, count, same_);
    (void)path;
    in_ = st.in;
    started_ = st.started || count > 0;
    qx_ = st.qx;
    qy_ = st.qy;
    return finite;
}

} // namespace pf::ink
