#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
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

struct Stroke {
    std::vector<InkPoint> points;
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
