#pragma once

#include <QString>
#include <cstdint>
#include <optional>

/// How the new-note preferences turn into editor settings.
class NewNoteSettings {
public:
    /// The view and, for the ink views, the ink mode set after it.
    struct ViewType {
        int view = 0;
        std::optional<int> inkMode;
    };

    /// The editor's page style for a position in the Options dialog's page-style list;
    /// any position beyond the list gives "None".
    static int PageStyleFromIndex(std::uint32_t index);
    /// The number of a zoom text: the value of its leading decimal digits, 0 when there are none.
    static int ZoomFromText(const QString& text);
    /// True when a preview zoom text asks to leave a note's own zoom alone.
    static bool IsNoZoom(const QString& text) { return text == QLatin1String("None"); }
    /// The view (and ink mode) of a new note for the Options dialog's view text.
    static ViewType ViewFromText(const QString& text);
};
