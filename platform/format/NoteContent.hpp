#pragma once

#include "platform/format/PointArena.hpp"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

namespace pf::ink {

/// Page styles, views and ink modes of the editor, numbered as the system uses them.
enum PageStyle : int {
    PageLeftMargin = 0,
    PageTopMargin = 1,
    PageRuledLines = 2,
    PageGridLines = 4,
    PageTopLeftMargin = 8,
    PageNone = 16,
    PageDottedLines = 32,
    PageYellowBackground = 64,
};
enum View : int { ViewTyping = 0, ViewWriting = 2, ViewDrawing = 3 };
enum InkMode : int { InkPen = 0, InkSelect = 1, InkSpace = 2 };

/// One sampled point of a stroke, in page units (pixels at 100 % zoom).
struct InkPoint {
    float x = 0;
    float y = 0;
    float pressure = 1.0f; ///< 0..1; 1 for a mouse
    bool operator==(const InkPoint&) const = default;
};

/// Allocates through PointArena, and also "constructs" from `Unset`, which leaves the memory as
/// it is: a reader that writes every point it makes room for at once then writes each point
/// once instead of twice. Everything else (resize(), a sized vector) still gives set points.
template <typename T> struct PointAllocator : std::allocator<T> {
    struct Unset {
        // Only for the vector's insertion in the middle, which appendUnset never takes.
        operator T() const { return T{}; }
    };
    PointAllocator() = default;
    template <typename U> PointAllocator(const PointAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(PointArena::allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) noexcept { PointArena::deallocate(p); }
    template <typename U> void construct(U*, Unset) noexcept {}
    template <typename U, typename... Args>
    requires(!(std::is_same_v<std::remove_cvref_t<Args>, Unset> ||
               ...)) void construct(U* p, Args&&... args) {
        std::construct_at(p, std::forward<Args>(args)...);
    }
};

using InkPoints = std::vector<InkPoint, PointAllocator<InkPoint>>;

/// Appends `count` points to `points` that the caller writes at once, since nothing is written
/// into them first.
inline void appendUnset(InkPoints& points, std::size_t count) {
    // A counting iterator over Unset values: the vector makes room once and constructs each
    // point from one, which writes nothing.
    struct Unsets {
        using iterator_category = std::forward_iterator_tag;
        using value_type = PointAllocator<InkPoint>::Unset;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = value_type;
        std::size_t at = 0;
        value_type operator*() const { return {}; }
        Unsets& operator++() {
            ++at;
            return *this;
        }
        Unsets operator++(int) {
            Unsets old = *this;
            ++at;
            return old;
        }
        bool operator==(const Unsets&) const = default;
    };
    points.insert(points.end(), Unsets{0}, Unsets{count});
}

struct Stroke {
    InkPoints points;
    float width = 2.0f;               ///< nominal width in page units at full pressure
    std::uint32_t color = 0xff000000; ///< ARGB
    std::int32_t view = ViewWriting;  ///< the view that drew it (writing or drawing)
    bool operator==(const Stroke&) const = default;
};

/// Extra vertical space inserted by space mode before a line of the text.
struct Spacer {
    std::int32_t block = 0; ///< index of the text line (paragraph) it stands before
    float height = 0;       ///< page units
    bool operator==(const Spacer&) const = default;
};

/// A chunk that this version does not know, kept so that it is written back unchanged.
struct UnknownChunk {
    std::uint32_t type = 0;
    QByteArray data;
    bool operator==(const UnknownChunk&) const = default;
};

/// Everything a note holds: what stream-out writes and stream-in reads back.
struct NoteContent {
    QString text;                ///< the typed text, paragraphs separated by '\n'
    std::vector<Stroke> strokes; ///< in drawing order
    std::vector<Spacer> spacers;
    std::int32_t pageStyle = PageNone;
    std::int32_t view = ViewTyping;
    std::int32_t zoom = 100; ///< percent
    /// The page's width in page units, at which the typed text wraps; 0 when the note holds
    /// none (a note written before pages had a width of their own).
    std::int32_t pageWidth = 0;
    std::vector<UnknownChunk> unknown; ///< in the order they were read
    bool operator==(const NoteContent&) const = default;
};

} // namespace pf::ink
