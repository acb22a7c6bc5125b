#pragma once

#include "platform/format/NoteCodec.hpp"

#include <QByteArrayView>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

/// What a note's writer and its reader share: the signature, the chunk types and the rules for
/// them, and how values are held (docs/note-format.md).
namespace pf::ink::chunks {

// "\x89QNT\r\n\x1a" then the format generation: a non-ASCII first byte keeps text tools away,
// CR LF shows line-ending conversion, ^Z stops a DOS type command.
inline constexpr unsigned char kSignature[8] = {0x89, 'Q', 'N', 'T', '\r', '\n', 0x1a, 0x01};
inline constexpr qsizetype kSignatureBytes = 8;
inline constexpr std::int64_t kChunkOverhead = 12; // length, type, CRC

constexpr std::uint32_t fourCc(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}
inline constexpr std::uint32_t kHead = fourCc("HEAD");
inline constexpr std::uint32_t kText = fourCc("TEXT");
inline constexpr std::uint32_t kStrokes = fourCc("STRK");
inline constexpr std::uint32_t kSpacers = fourCc("SPAC");
inline constexpr std::uint32_t kTail = fourCc("TAIL");
// Ancillary: a reader that does not know it keeps it, and wraps the text as it always did.
inline constexpr std::uint32_t kPageWidth = fourCc("wdth");
inline constexpr std::int64_t kHeadBytes = 2 + 4 + 4 + 4;
inline constexpr std::int64_t kPageWidthBytes = 4;

inline bool isValidPageWidth(std::int64_t width) {
    return width >= 1 && width <= NoteCodec::kMaxPageWidth;
}

inline bool isLetter(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool isValidType(std::uint32_t type) {
    return isLetter(type >> 24) && isLetter((type >> 16) & 0xff) && isLetter((type >> 8) & 0xff) &&
           isLetter(type & 0xff);
}
// Bit 5 of the first letter: lower case marks a chunk that a reader may skip.
inline bool isCritical(std::uint32_t type) {
    return ((type >> 24) & 0x20) == 0;
}

inline bool isFinite(std::uint32_t floatBits) {
    return (floatBits & 0x7f800000) != 0x7f800000;
}

// A signed number as the varint of its zigzag form: 0, -1, 1, -2 become 0, 1, 2, 3.
inline std::uint32_t zigzag(std::int32_t v) {
    return (std::uint32_t(v) << 1) ^ std::uint32_t(-std::int32_t(std::uint32_t(v) >> 31));
}
inline std::int32_t unzigzag(std::uint32_t u) {
    return std::int32_t(u >> 1) ^ -std::int32_t(u & 1);
}

// The paragraphs of UTF-8 text: one more than its line feeds, counted eight bytes at a time
// (a byte by byte count takes longer than the rest of planning a large note). XOR turns each
// line feed into a zero byte; the sum then sets the top bit of every byte that is not zero.
inline std::int64_t paragraphs(QByteArrayView text) {
    constexpr std::uint64_t kLineFeeds = 0x0a0a0a0a0a0a0a0aull;
    constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
    const char* p = text.data();
    const char* const end = p + text.size();
    std::int64_t n = 1;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t x = word ^ kLineFeeds;
        n += std::popcount(~(((x & kLow7) + kLow7) | x | kLow7));
    }
    return n + std::count(p, end, '\n');
}

} // namespace pf::ink::chunks
