#pragma once

#include <optional>

/// How a note is drawn when it leaves the program; unset values are the note's own.
struct ExportOptions {
    std::optional<int> zoom;      ///< percent
    std::optional<int> pageStyle; ///< a pf::ink::PageStyle
};
