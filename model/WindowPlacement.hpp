#pragma once

#include <QRect>
#include <QString>
#include <optional>

/// Where the main window stood and how high its note pane was when the program closed,
/// kept in the settings store as one value of our own beside the preferences, so the next
/// start shows the window as it was left.
struct WindowPlacement {
    /// The settings value that holds the placement.
    static const QString ValueName;

    QRect geometry; ///< the window's normal geometry, in device-independent pixels
    bool maximized = false;
    int notePaneHeight = 0;

    /// The stored placement; nullopt before the first close or when the value is damaged.
    static std::optional<WindowPlacement> load();
    /// Stores the placement in one write; false when the settings store refused it.
    bool store() const;

    /// The first window's geometry: a size that suits a notes browser, never larger than
    /// `available` (a screen's available geometry), centred on it.
    static QRect firstGeometry(const QRect& available);
    /// `geometry` shrunk to fit `available` and moved into it.
    static QRect clamped(QRect geometry, const QRect& available);
    /// `height` held so the tree below the note pane keeps a third of `windowHeight`.
    static int clampedPaneHeight(int height, int windowHeight);

    bool operator==(const WindowPlacement&) const = default;
};
