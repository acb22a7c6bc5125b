/*
 * Builds dialog templates in code: dialog() picks a builder by id, and the builder returns a new
 * template by value. Each builder sets caption, size, font and style, then lists the controls,
 * made by control() or, where a text names another control, by label().
 */
#include "res/Dialogs.hpp"

#include "res/ResourceIds.hpp"
#include "res/Version.hpp"

namespace res {
namespace {

using Kind = pf::DialogControl::Kind;

pf::DialogControl control(Kind kind, int id, const QString& text, QPoint pos, QSize size,
                          const QString& accessibleName = QString(), QStringList items = {}) {
    // Fields not set here, such as labelFor and pictureWidth, keep their defaults; callers that
    // need them set them on the result.
    pf::DialogControl result;
    result.kind = kind;
    result.id = id;
    result.text = text;
    result.pos = pos;
    result.size = size;
    result.items = std::move(items);
    result.accessibleName = accessibleName;
    return result;
}

// A label that names the control `forId` (its buddy) for screen readers.
pf::DialogControl label(const QString& text, QPoint pos, QSize size, int forId) {
    // Labels share the id -1, so they cannot be told apart by id. The tie runs from the label to
    // its buddy, which may stand before or after it in the list.
    pf::DialogControl result = control(Kind::Label, -1, text, pos, size);
    result.labelFor = forId;
    return result;
}

pf::DialogTemplate options() {
    pf::DialogTemplate t;
    t.id = IDD_OPTIONS;
    t.caption = QStringLiteral("Quillery Options");
    // The handheld gave OK from the caption bar; here an OK button stands beside Cancel,
    // and the dialog is widened by the button and its gap to hold it.
    t.size = QSize(203, 159);
    t.fontFamily = QStringLiteral("Tahoma");
    t.pointSize = 8;
    t.style = 0x80C800C0;
    const QString none = QStringLiteral("None");
    // Two lists share these entries, but the preview list puts None in front, so its indexes are
    // one higher: 100% is at 2 there and at 1 in the new-note list.
    const QStringList zooms = {QStringLiteral("75%"), QStringLiteral("100%"),
                               QStringLiteral("150%"), QStringLiteral("200%"),
                               QStringLiteral("300%")};
    // Cancel spans x = 114 to 153, a gap of 4 puts OK at 157 to 196, and a margin of 7, as on the
    // left, gives the width of 203. The list does not follow the layout: Root Folder, at the top
    // with y = 5, comes near the end. The template field has no label, and the "..." and "opt»"
    // buttons say little by themselves, so these get accessible names.
    t.controls = {
        label(QStringLiteral("Preview Zoom Level"), {7, 20}, {65, 8}, IDC_PREVIEW_ZOOM),
        control(Kind::DropDownList, IDC_PREVIEW_ZOOM, {}, {75, 18}, {37, 80}, {},
                QStringList{none} + zooms),
        control(Kind::CheckBox, IDC_AUTO_SAVE, QStringLiteral("Auto Save Notes"), {7, 32},
                {69, 12}),
        control(Kind::CheckBox, IDC_SHOW_ALL_FOLDERS, QStringLiteral("Show All folders"), {88, 32},
                {65, 12}),
        control(Kind::EditField, IDC_AUTO_NAME, {}, {7, 68}, {86, 12}),
        control(Kind::DropDownList, IDC_NEW_NOTE_ZOOM, {}, {116, 68}, {37, 62}, {}, zooms),
        control(Kind::DropDownList, IDC_VIEW_TYPE, {}, {7, 94}, {56, 64}, {},
                {QStringLiteral("Typing"), QStringLiteral("Writing"), QStringLiteral("Drawing"),
                 QString()}),
        control(Kind::DropDownList, IDC_PAGE_STYLE, {}, {64, 94}, {89, 64}, {},
                {none, QStringLiteral("Dotted Lines"), QStringLiteral("Grid Lines"),
                 QStringLiteral("Ruled Lines"), QStringLiteral("Left Margin"),
                 QStringLiteral("Top Margin"), QStringLiteral("Top Left Margin"),
                 QStringLiteral("Yellow Background")}),
        label(QStringLiteral("View Type"), {15, 84}, {40, 9}, IDC_VIEW_TYPE),
        label(QStringLiteral("Page Style"), {94, 83}, {40, 9}, IDC_PAGE_STYLE),
        label(QStringLiteral("Zoom Level"), {116, 57}, {36, 9}, IDC_NEW_NOTE_ZOOM),
        control(Kind::CheckBox, IDC_USE_TEMPLATE, QStringLiteral("Use Template for New Note"),
                {7, 127}, {103, 10}),
        control(Kind::EditField, IDC_TEMPLATE_NAME, {}, {7, 140}, {126, 12},
                QStringLiteral("Template")),
        control(Kind::PushButton, IDC_BROWSE_TEMPLATE, QStringLiteral("..."), {137, 140}, {16, 12},
                QStringLiteral("Browse for a template")),
        control(Kind::CheckBox, IDC_FIRST_LINE_AS_NAME,
                QStringLiteral("First visible text line as note name "), {7, 110}, {122, 12}),
        control(Kind::PushButton, pf::IdCancelButton, QStringLiteral("Cancel"), {114, 18},
                {39, 13}),
        label(QStringLiteral("Root Folder"), {7, 5}, {40, 8}, IDC_ROOT_FOLDER),
        control(Kind::ComboBox, IDC_ROOT_FOLDER, {}, {49, 3}, {104, 104}),
        control(Kind::PushButton, IDC_TOKENS, QStringLiteral("opt\u00bb"), {94, 68}, {19, 12},
                QStringLiteral("Insert a name part")),
        label(QStringLiteral("Auto Name"), {29, 57}, {42, 9}, IDC_AUTO_NAME),
        control(Kind::CenteredLabel, -1,
                QStringLiteral("----------------New Note Options----------------"), {7, 48},
                {146, 9}),
        control(Kind::DefaultButton, pf::IdOkButton, QStringLiteral("OK"), {157, 18}, {39, 13}),
    };
    return t;
}

// Ids are unique only within one dialog: IDC_PRODUCT here and IDC_SHOW_ALL_FOLDERS in the options
// are both 1009.
pf::DialogTemplate about() {
    pf::DialogTemplate t;
    t.id = IDD_ABOUT;
    t.caption = QStringLiteral("About Quillery");
    t.size = QSize(139, 69);
    t.fontFamily = QStringLiteral("Tahoma");
    t.pointSize = 8;
    t.style = 0x80C00040;
    t.exStyle = 0x80000000;
    // Held in a variable because control() takes no picture width. The text of an icon is the
    // resource path of its picture, so the accessible name supplies the words.
    pf::DialogControl icon = control(Kind::Icon, -1, QStringLiteral(":/res/bitmaps/icon128.svg"),
                                     {6, 17}, {20, 20}, QStringLiteral("Quillery"));
    icon.pictureWidth = 64;
    t.controls = {
        icon,
        control(Kind::Label, IDC_PRODUCT, QStringLiteral("Quillery"), {41, 2}, {98, 8}),
        control(Kind::Label, IDC_VERSION,
                QStringLiteral("Version %1 , 11/09/02").arg(QLatin1String(ProgramVersion)),
                {41, 12}, {98, 8}),
        control(Kind::Label, -1, QStringLiteral("Orvanel"), {66, 25}, {27, 8}),
        control(Kind::Label, IDC_OS_VERSION, QStringLiteral("OS Ver"), {41, 55}, {98, 8}),
    };
    return t;
}

} // namespace

// Each call builds the template anew, so a caller can change its copy without affecting later
// calls. An unknown id is not reported as an error; the caller gets a default template.
pf::DialogTemplate dialog(int id) {
    switch (id) {
    case IDD_OPTIONS:
        return options();
    case IDD_ABOUT:
        return about();
    default:
        return {};
    }
}

} // namespace res
