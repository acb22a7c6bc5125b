#pragma once

#include <QHashFunctions>
#include <compare>
#include <cstddef>
#include <functional>

namespace pf {

/// An opaque handle to an item of a TreeControl. The null handle means "no item"; as a parent
/// it means the top level. Handles are never reused, so a handle to a removed item stays
/// harmless: every operation on it fails.
class TreeItem {
public:
    constexpr TreeItem() = default;
    constexpr explicit TreeItem(quintptr id) : id_(id) {}

    constexpr quintptr id() const { return id_; }
    constexpr bool isNull() const { return id_ == 0; }
    constexpr explicit operator bool() const { return id_ != 0; }

    friend constexpr auto operator<=>(TreeItem, TreeItem) = default;

private:
    quintptr id_ = 0;
};

inline size_t qHash(TreeItem item, size_t seed = 0) noexcept {
    return ::qHash(item.id(), seed);
}

} // namespace pf

template <> struct std::hash<pf::TreeItem> {
    size_t operator()(pf::TreeItem item) const noexcept { return std::hash<quintptr>()(item.id()); }
};
