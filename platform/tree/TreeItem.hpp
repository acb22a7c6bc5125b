#pragma once

#include <QHashFunctions>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace pf {

/// An opaque handle to an item of a TreeControl. The null handle means "no item"; as a parent
/// it means the top level. Handles are never reused, so a handle to a removed item stays
/// harmless: every operation on it fails.
///
/// A handle names the slot its item takes in the control's table of items and the serial
/// number of the insert that made it. A slot is reused by later items (under new serial
/// numbers), and no slot is larger than the tree ever was, so a table beside the tree can keep
/// one entry per slot instead of hashing handles.
class TreeItem {
public:
    static constexpr int SlotBits = 28;
    static constexpr std::uint64_t SlotMask = (std::uint64_t(1) << SlotBits) - 1;

    constexpr TreeItem() = default;
    constexpr explicit TreeItem(std::uint64_t id) : id_(id) {}
    /// The handle of the item made by insert `serial` (from 1 on) in `slot`.
    static constexpr TreeItem of(std::uint32_t slot, std::uint64_t serial) {
        return TreeItem(serial << SlotBits | (slot & SlotMask));
    }

    constexpr std::uint64_t id() const { return id_; }
    /// The slot of the item's entry; 0 for the null handle.
    constexpr std::uint32_t slot() const { return static_cast<std::uint32_t>(id_ & SlotMask); }
    constexpr bool isNull() const { return id_ == 0; }
    constexpr explicit operator bool() const { return id_ != 0; }

    friend constexpr auto operator<=>(TreeItem, TreeItem) = default;

private:
    std::uint64_t id_ = 0;
};

inline size_t qHash(TreeItem item, size_t seed = 0) noexcept {
    return ::qHash(quint64(item.id()), seed);
}

} // namespace pf

template <> struct std::hash<pf::TreeItem> {
    size_t operator()(pf::TreeItem item) const noexcept {
        return std::hash<std::uint64_t>()(item.id());
    }
};
