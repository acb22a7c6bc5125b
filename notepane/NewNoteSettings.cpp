#include "notepane/NewNoteSettings.hpp"

#include "platform/format/NoteContent.hpp"

#include <limits>

using namespace pf::ink;

int NewNoteSettings::PageStyleFromIndex(std::uint32_t index) {
    // In the order of the Options dialog's list.
    static constexpr int Styles[] = {PageNone,          PageDottedLines,     PageGridLines,
                                     PageRuledLines,    PageLeftMargin,      PageTopMargin,
                                     PageTopLeftMargin, PageYellowBackground};
    return index < std::size(Styles) ? Styles[index] : PageNone;
}

int NewNoteSettings::ZoomFromText(const QString& text) {
    int value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        const int digit = c.unicode() - '0';
        // A run of digits too long for a zoom is held at the largest number, not wrapped.
        if (value > (std::numeric_limits<int>::max() - digit) / 10)
            return std::numeric_limits<int>::max();
        value = value * 10 + digit;
    }
    return value;
}

NewNoteSettings::ViewType NewNoteSettings::ViewFromText(const QString& text) {
    if (text == QLatin1String("Writing"))
        return {ViewWriting, InkPen};
    if (text == QLatin1String("Drawing"))
        return {ViewDrawing, InkPen};
    return {ViewTyping, std::nullopt};
}
