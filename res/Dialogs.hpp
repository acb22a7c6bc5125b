#pragma once

#include "platform/framework/DialogTemplate.hpp"

namespace res {

// Controls of dialog 134, the Options dialog.
inline constexpr int IDC_PREVIEW_ZOOM = 1000;
inline constexpr int IDC_NEW_NOTE_ZOOM = 1001;
inline constexpr int IDC_AUTO_NAME = 1002;
inline constexpr int IDC_PAGE_STYLE = 1007;
inline constexpr int IDC_AUTO_SAVE = 1008;
inline constexpr int IDC_SHOW_ALL_FOLDERS = 1009;
inline constexpr int IDC_VIEW_TYPE = 1010;
inline constexpr int IDC_USE_TEMPLATE = 1011;
inline constexpr int IDC_TEMPLATE_NAME = 1012;
inline constexpr int IDC_BROWSE_TEMPLATE = 1013;
inline constexpr int IDC_FIRST_LINE_AS_NAME = 1014;
inline constexpr int IDC_ROOT_FOLDER = 1017;
inline constexpr int IDC_TOKENS = 1019;

// Controls of dialog 100, the About box.
inline constexpr int IDC_PRODUCT = 1009;
inline constexpr int IDC_VERSION = 1010;
inline constexpr int IDC_OS_VERSION = 1011;

/// Dialog template `id` (134 or 100); an empty template for any other number.
pf::DialogTemplate dialog(int id);

} // namespace res
