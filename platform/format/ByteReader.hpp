#pragma once

#include <QtEndian>
#include <bit>
#include <cstdint>

namespace pf::ink {

/// Reads the big-endian values of a note from bytes in memory. A read past the end marks the
/// reader as having run out and yields zeros; an invalid value (a NaN or infinity, a varint of
/// more than 32 bits) marks it as having found one. Either way it has failed.
class ByteReader {
public:
    ByteReader(const unsigned char* p, const unsigned char* end) : from_(p), p_(p), end_(end) {}
    bool failed() const { return ranOut_ || invalid_; }
    /// Whether a read wanted bytes beyond the end: more bytes could tell another story.
    bool ranOut() const { return ranOut_; }
    bool atEnd() const { return p_ == end_; }
    std::int64_t remaining() const { return end_ - p_; }
    /// The bytes read so far.
    std::int64_t consumed() const { return p_ - from_; }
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
        const std::uint32_t v = u32();
        if ((v & 0x7f800000) == 0x7f800000)
            invalid_ = true;
        return std::bit_cast<float>(v);
    }
    std::uint32_t varint() {
        std::uint32_t v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            if (p_ == end_) {
                ranOut_ = true;
                return 0;
            }
            const std::uint8_t b = *p_++;
            if (shift == 28 && b > 0x0f)
                break; // more than 32 bits
            v |= std::uint32_t(b & 0x7f) << shift;
            if (!(b & 0x80))
                return v;
        }
        invalid_ = true;
        return 0;
    }

private:
    bool have(std::int64_t n) {
        if (end_ - p_ >= n)
            return true;
        ranOut_ = true;
        p_ = end_;
        return false;
    }
    const unsigned char* from_;
    const unsigned char* p_;
    const unsigned char* end_;
    bool ranOut_ = false;
    bool invalid_ = false;
};

} // namespace pf::ink
