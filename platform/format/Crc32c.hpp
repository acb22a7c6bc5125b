#pragma once

#include <QByteArrayView>
#include <cstddef>
#include <cstdint>

namespace pf::ink {

/// CRC-32C (Castagnoli), the checksum of the note format's chunks.
///
/// Uses the processor's CRC instruction where there is one; both paths give the same values.
class Crc32c {
public:
    /// The checksum of `bytes` (initial value and final XOR 0xFFFFFFFF).
    static std::uint32_t of(QByteArrayView bytes) { return update(0, bytes); }

    /// The checksum of the bytes checksummed so far (`crc`, 0 at the start) followed by `bytes`.
    static std::uint32_t update(std::uint32_t crc, QByteArrayView bytes);

    /// The checksum of two runs of bytes one after the other, from the checksum of each and the
    /// lengthShift() of the second's length: pieces checksummed apart (on other threads) join
    /// into one. The shift costs a few hundred operations, the join a few dozen.
    static std::uint32_t join(std::uint32_t first, std::uint32_t second, std::uint32_t secondShift);
    static std::uint32_t lengthShift(std::size_t bytes);

    /// The same checksum computed without the processor's instruction, table-driven.
    static std::uint32_t portable(QByteArrayView bytes);
};

} // namespace pf::ink
