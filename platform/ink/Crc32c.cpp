/*
 * Computes CRC-32C checksums, with the SSE4.2 instruction where the processor has it and with
 * lookup tables otherwise. Both ways start from all ones and invert the end value, so they agree
 * on the result; empty input gives 0.
 */
#include "platform/ink/Crc32c.hpp"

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
    // One more zero byte behind b is one more byte step applied to the previous table's value.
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
        // The tables expect the first byte in the lowest bits, so big-endian loads are swapped.
        if constexpr (std::endian::native == std::endian::big) {
            lo = __builtin_bswap32(lo);
            hi = __builtin_bswap32(hi);
        }
        // The running CRC overlaps only the first four bytes. The first byte has seven more behind
        // it and so uses table 7; the last uses table 0.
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

#ifdef PF_INK_CRC32C_X86
// The attribute allows the instruction in this function alone, so a caller must ask
// hasHardwareCrc() first.
__attribute__((target("sse4.2"))) std::uint32_t
hardwareUpdate(std::uint32_t crc, const unsigned char* p, std::size_t n) {
    std::uint64_t c = crc;
    while (n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        c = _mm_crc32_u64(c, word);
        p += 8;
        n -= 8;
    }
    // The instruction leaves the upper 32 bits zero, so narrowing loses nothing before the last
    // bytes, seven at most.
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

std::uint32_t Crc32c::of(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto n = static_cast<std::size_t>(bytes.size());
#ifdef PF_INK_CRC32C_X86
    if (hasHardwareCrc())
        return ~hardwareUpdate(0xFFFFFFFF, p, n);
#endif
    return ~portableUpdate(0xFFFFFFFF, p, n);
}

std::uint32_t Crc32c::portable(QByteArrayView bytes) {
    return ~portableUpdate(0xFFFFFFFF, reinterpret_cast<const unsigned char*>(bytes.data()),
                           static_cast<std::size_t>(bytes.size()));
}

} // namespace pf::ink
