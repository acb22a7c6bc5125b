/*
 * Keeps a sorted order and the names it came from in one block of 32-bit words, the positions
 * first. assign() fills the block; repeated() compares the names and hands out a view of the
 * positions, which a later assign() overwrites or frees.
 */
#include "platform/storage/ListingOrder.hpp"

#include <algorithm>
#include <cstring>

namespace pf {

ListingOrder::ListingOrder(const ListingOrder& other) {
    if (other.data_)
        assign(other.names(), std::span<const std::uint32_t>(other.data_.get(), other.count_));
}

ListingOrder& ListingOrder::operator=(const ListingOrder& other) {
    // The copy is complete before it is moved in, so a failed allocation leaves this order
    // unchanged.
    if (this != &other)
        *this = ListingOrder(other);
    return *this;
}

std::optional<std::span<const std::uint32_t>> ListingOrder::repeated(std::string_view names) const {
    if (!data_ || names != this->names())
        return std::nullopt;
    return std::span<const std::uint32_t>(data_.get(), count_);
}

void ListingOrder::assign(std::string_view names, std::span<const std::uint32_t> sorted) {
    // Name bytes round up to whole words: 3 positions and 5 bytes take 3 + 2 = 5.
    const std::size_t words = sorted.size() + (names.size() + 3) / 4;
    // The room is kept when it has the same size (names changed, as many and as long).
    if (!data_ || this->words() != words)
        data_ = std::make_unique_for_overwrite<std::uint32_t[]>(words);
    std::copy(sorted.begin(), sorted.end(), data_.get());
    std::memcpy(data_.get() + sorted.size(), names.data(), names.size());
    count_ = static_cast<std::uint32_t>(sorted.size());
    bytes_ = static_cast<std::uint32_t>(names.size());
}

std::string_view ListingOrder::names() const {
    return std::string_view(reinterpret_cast<const char*>(data_.get() + count_), bytes_);
}

} // namespace pf
