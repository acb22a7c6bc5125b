#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace pf {

/// The order one listing of a folder put its entries in, kept by whoever lists the folder again
/// (the tree's scan, at every Refresh): a listing that reads the very same names in the very
/// same order takes that order instead of sorting the names again. Only an exact repeat
/// counts, byte for byte, so the order taken is always the one a sort would give.
class ListingOrder {
public:
    ListingOrder() = default;
    ListingOrder(const ListingOrder& other);
    ListingOrder& operator=(const ListingOrder& other);
    ListingOrder(ListingOrder&&) noexcept = default;
    ListingOrder& operator=(ListingOrder&&) noexcept = default;
    ~ListingOrder() = default;

    /// The positions (in reading order) of the entries in sorted order, when `names` (every
    /// name as read, each followed by a NUL) is what the order was made from; else nullopt.
    std::optional<std::span<const std::uint32_t>> repeated(std::string_view names) const;
    /// Remembers `sorted`, the reading positions in sorted order, as the order of `names`.
    void assign(std::string_view names, std::span<const std::uint32_t> sorted);

private:
    std::size_t words() const { return count_ + (bytes_ + 3) / 4; }
    std::string_view names() const;

    std::unique_ptr<std::uint32_t[]> data_; ///< the positions, then the names' bytes
    std::uint32_t count_ = 0;
    std::uint32_t bytes_ = 0;
};

} // namespace pf
