#include "platform/format/Crc32c.hpp"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <nmmintrin.h>
#define PF_INK_CRC32C_X86 1
#endif

namespace pf::ink {
namespace {

constexpr std::uint32_t kPolynomial = 0x82F63B78; // reflected Castagnoli polynomial

// Slicing-by-8 tables: table[k][b] is the CRC of byte b followed by k zero bytes.
constexpr std::array<std::array<std::uint32_t, 256>, 8> makeTables() {
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t c = b;
        for (int i = 0; i < 8; ++i)
            c = (c >> 1) ^ ((c & 1) ? kPolynomial : 0);
        t[0][b] = c;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t b = 0; b < 256; ++b)
            t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xff];
    return t;
}
constexpr auto kTables = makeTables();

std::uint32_t portableUpdate(std::uint32_t crc, const unsigned char* p, std::size_t n) {
    while (n >= 8) {
        std::uint32_t lo;
        std::uint32_t hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        if constexpr (std::endian::native == std::endian::big) {
            lo = __builtin_bswap32(lo);
            hi = __builtin_bswap32(hi);
        }
        lo ^= crc;
        crc = kTables[7][lo & 0xff] ^ kTables[6][(lo >> 8) & 0xff] ^ kTables[5][(lo >> 16) & 0xff] ^
              kTables[4][lo >> 24] ^ kTables[3][hi & 0xff] ^ kTables[2][(hi >> 8) & 0xff] ^
              kTables[1][(hi >> 16) & 0xff] ^ kTables[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n--)
        crc = (crc >> 8) ^ kTables[0][(crc ^ *p++) & 0xff];
    return crc;
}

// The product of a and b modulo the polynomial, both as reflected bit strings (x^0 in the top bit).
constexpr std::uint32_t multiplyModP(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (std::uint32_t m = 0x80000000; m != 0; m >>= 1) {
        if (a & m)
            product ^= b;
        b = (b & 1) ? (b >> 1) ^ kPolynomial : b >> 1;
    }
    return product;
}

// x^(2^k) modulo the polynomial for every k, squared up from x^1, so that the operator below
// takes a product per set bit instead of squaring at every call.
constexpr std::array<std::uint32_t, 64> makeBitPowers() {
    std::array<std::uint32_t, 64> t{};
    std::uint32_t power = 0x40000000; // x^1
    for (std::uint32_t& p : t) {
        p = power;
        power = multiplyModP(power, power);
    }
    return t;
}
constexpr auto kBitPowers = makeBitPowers();

// x^(8 * bytes) modulo the polynomial: what advancing a CRC over that many zero bytes multiplies
// it by.
std::uint32_t zeroBytesOperator(std::size_t bytes) {
    std::uint32_t result = 0x80000000; // x^0
    std::size_t k = 0;
    for (std::uint64_t n = std::uint64_t(bytes) * 8; n != 0; n >>= 1, ++k)
        if (n & 1)
            result = multiplyModP(kBitPowers[k], result);
    return result;
}

#ifdef PF_INK_CRC32C_X86
__attribute__((target("sse4.2"))) std::uint64_t hardwareWord(std::uint64_t crc,
                                                             const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return _mm_crc32_u64(crc, word);
}

// The instruction takes three cycles but can start every cycle: three independent streams
// over thirds of a long buffer, joined by the zero-bytes operator, run about three times
// faster than one.
__attribute__((target("sse4.2"))) std::uint32_t
hardwareUpdate(std::uint32_t crc, const unsigned char* p, std::size_t n) {
    std::uint64_t c = crc;
    if (n >= 3 * 4096) {
        const std::size_t third = (n / 3) & ~std::size_t{7};
        std::uint64_t c1 = 0, c2 = 0;
        for (std::size_t i = 0; i < third; i += 8) {
            c = hardwareWord(c, p + i);
            c1 = hardwareWord(c1, p + third + i);
            c2 = hardwareWord(c2, p + 2 * third + i);
        }
        const std::uint32_t shift = zeroBytesOperator(third);
        c = multiplyModP(shift, std::uint32_t(c)) ^ std::uint32_t(c1);
        c = multiplyModP(shift, std::uint32_t(c)) ^ std::uint32_t(c2);
        p += 3 * third;
        n -= 3 * third;
    }
    while (n >= 8) {
        c = hardwareWord(c, p);
        p += 8;
        n -= 8;
    }
    auto c32 = static_cast<std::uint32_t>(c);
    while (n--)
        c32 = _mm_crc32_u8(c32, *p++);
    return c32;
}

bool hasHardwareCrc() {
    static const bool has = __builtin_cpu_supports("sse4.2");
    return has;
}
#endif

} // namespace

std::uint32_t Crc32c::update(std::uint32_t crc, QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto n = static_cast<std::size_t>(bytes.size());
#ifdef PF_INK_CRC32C_X86
    if (hasHardwareCrc())
        return ~hardwareUpdate(~crc, p, n);
#endif
    return ~portableUpdate(~crc, p, n);
}

std::uint32_t Crc32c::lengthShift(std::size_t bytes) {
    return zeroBytesOperator(bytes);
}

std::uint32_t Crc32c::join(std::uint32_t first, std::uint32_t second, std::uint32_t secondShift) {
    // Running the register of `first` on over the second's length in zero bytes multiplies it
    // by the shift; the CRC is linear, so what the second's bytes add is simply XORed on. The
    // initial and final XORs of both cancel out.
    return multiplyModP(secondShift, first) ^ second;
}

std::uint32_t Crc32c::portable(QByteArrayView bytes) {
    return ~portableUpdate(0xFFFFFFFF, reinterpret_cast<const unsigned char*>(bytes.data()),
                           static_cast<std::size_t>(bytes.size()));
}

} // namespace pf::ink
