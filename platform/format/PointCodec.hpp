#pragma once

#include "platform/format/NoteContent.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace pf::ink {

/// The point encodings of a stroke in a note: which one a stroke's points allow, and the
/// points written in it and read back.
///
/// The common encodings (grid coordinates with one pressure, and floats throughout) have a
/// vectorised path used where the processor has AVX2; every path gives the same bytes and the
/// same points, down to the bits.
class PointCodec {
public:
    /// The stroke's format byte: the coordinate encoding in bits 0-1, the pressure's in 2-3.
    static constexpr std::uint8_t kCoordFixed =
        0; ///< 1/256ths: the first point as i32s, then i16 steps
    static constexpr std::uint8_t kCoordFloat = 1;    ///< x, y as IEEE floats
    static constexpr std::uint8_t kPressureSame = 0;  ///< one float for the whole stroke
    static constexpr std::uint8_t kPressureUnit = 1;  ///< per point, a multiple of 1/65535 as u16
    static constexpr std::uint8_t kPressureFloat = 2; ///< per point, an IEEE float
    static constexpr std::uint8_t coordMode(std::uint8_t format) { return format & 0x3; }
    static constexpr std::uint8_t pressureMode(std::uint8_t format) { return (format >> 2) & 0x3; }
    static constexpr std::uint8_t format(std::uint8_t coord, std::uint8_t pressure) {
        return std::uint8_t(coord | pressure << 2);
    }

    /// Which code does the work: the fastest the processor allows, or the plain one (which
    /// tests compare the other with).
    enum class Path { Fastest, Portable };

    /// What one pass over a stroke's points finds: whether every point can be written as
    /// 1/256ths (the first point within 32 bits, each step within 16, and no -0, which would
    /// come back as +0), whether every value is finite, and whether all points share one
    /// pressure (bit for bit).
    struct Summary {
        bool fixed = true;
        bool finite = true;
        bool samePressure = true;
        bool operator==(const Summary&) const = default;
    };
    static Summary summarize(std::span<const InkPoint> points, Path path = Path::Fastest);

    /// Whether every pressure is a multiple of 1/65535 that comes back bit for bit, so the
    /// pressures can be written in 16 bits.
    static bool pressuresInUnits(std::span<const InkPoint> points);

    /// The bytes `count` points take in `format` (the stroke's one pressure not included).
    static constexpr std::int64_t bytes(std::uint8_t format, std::int64_t count) {
        const std::uint8_t pressure = pressureMode(format);
        const std::int64_t coordBytes = coordMode(format) != kCoordFixed ? count * 8
                                        : count > 0                      ? 8 + (count - 1) * 4
                                                                         : 0;
        return coordBytes + (pressure == kPressureUnit    ? count * 2
                             : pressure == kPressureFloat ? count * 4
                                                          : 0);
    }

    /// Writes points [from, to) of a stroke in `format`, which its summary allows, at `out`;
    /// a step is taken from point from - 1. Returns the end of what it wrote.
    static unsigned char* encode(std::uint8_t format, std::span<const InkPoint> points,
                                 std::size_t from, std::size_t to, unsigned char* out,
                                 Path path = Path::Fastest);

    /// Reads a stroke's points in `format`, in batches.
    class Decoder {
    public:
        /// `same` is the stroke's one pressure when the format has no pressure per point.
        Decoder(std::uint8_t format, const unsigned char* in, float same)
            : format_(format), in_(in), same_(same) {}
        /// The next `count` points into `out`; false when a value read is NaN or infinite.
        bool read(InkPoint* out, std::size_t count, Path path = Path::Fastest);
        /// Reads on from `in`, where the bytes that follow those read so far now are: the points
        /// of a stroke that arrives in pieces are read from each piece in turn.
        void readOnFrom(const unsigned char* in) { in_ = in; }

    private:
        std::uint8_t format_;
        const unsigned char* in_;
        float same_;
        bool started_ = false;
        std::uint32_t qx_ = 0; // the running coordinates of the fixed encoding, in 1/256ths
        std::uint32_t qy_ = 0;
    };
};

} // namespace pf::ink
