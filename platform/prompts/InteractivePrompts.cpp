/*
 * Shows each request as a Qt box, menu or dialog, blocks until the user answers, and converts the
 * outcome into the caller's terms: a MessageAnswer number, a command id or an optional path. No
 * state is kept between calls, so a method depends only on its request. A menu item's id rides
 * along in its action and is read back once the menu closes. Opening goes through DeviceFileDialog
 * and yields a device path, while saving uses Qt's own file dialog and yields a host path.
 */
#include "platform/prompts/InteractivePrompts.hpp"

#include "platform/prompts/DeviceFileDialog.hpp"

#include <QActionGroup>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>

namespace pf {
namespace {

// The order of the tests matters: a separator wins over everything else, and an item with a
// non-empty popup becomes a submenu whose own id, grayed and checked states are not applied.
void fillMenu(QMenu& qmenu, const std::vector<Menu::Item>& items) {
    for (const auto& item : items) {
        if (item.separator) {
            qmenu.addSeparator();
        } else if (!item.popup.empty()) {
            QMenu* sub = qmenu.addMenu(item.text);
            fillMenu(*sub, item.popup);
        } else {
            QAction* action = qmenu.addAction(item.text);
            action->setData(item.id);
            action->setEnabled(!item.grayed);
            if (item.checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
        }
    }
}

QMessageBox::Icon toQt(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

int InteractivePrompts::messageBox(const MessageRequest& request) {
    QMessageBox box(toQt(request.icon), request.caption, request.text, QMessageBox::NoButton,
                    request.owner);
    if (request.buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Escape or closing the box counts as No, so IdYes is returned only when the Yes button
        // was chosen.
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int result = box.exec();
    if (request.buttons == MessageButtons::YesNo)
        return result == QMessageBox::Yes ? IdYes : IdNo;
    return IdOk;
}

int InteractivePrompts::popupMenu(const PopupRequest& request) {
    QMenu qmenu(request.owner);
    fillMenu(qmenu, request.menu.items());
    // The menu must be filled before its size is asked for, since the offsets depend on it. A menu
    // 200 wide anchored at x = 500 starts at 400 when centered and at 300 when right-aligned; with
    // both flags set, centering wins.
    const QSize size = qmenu.sizeHint();
    QPoint pos = request.screenPos;
    if (request.flags & PopupCenterAlign)
        pos.rx() -= size.width() / 2;
    else if (request.flags & PopupRightAlign)
        pos.rx() -= size.width();
    if (request.flags & PopupBottomAlign)
        pos.ry() -= size.height();
    else if (request.flags & PopupVCenterAlign)
        pos.ry() -= size.height() / 2;
    QAction* chosen = qmenu.exec(pos);
    // Dismissal gives no action and so 0, which means an item with id 0 can't be told from a
    // dismissed menu.
    return chosen ? chosen->data().toInt() : 0;
}

std::optional<QString> InteractivePrompts::openFile(const OpenFileRequest& request) {
    DeviceFileDialog dialog(request.filter, request.owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedPath();
}

std::optional<QString> InteractivePrompts::saveFile(const SaveFileRequest& request) {
    // "description|pattern|..." pairs become Qt's "description (pattern)" filters.
    const QStringList parts = request.filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    // Both lists grow in step, because the lambda below uses a filter's index to find its suffix.
    // They are declared before the dialog and so outlive it, which the capture by reference relies
    // on.
    QStringList filters;
    QStringList suffixes;
    // For "Text|*.txt;*.log||" the filter is "Text (*.txt *.log)" and the suffix "txt", taken from
    // the first pattern. A last description without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        filters << QStringLiteral("%1 (%2)").arg(parts.at(i),
                                                 QString(parts.at(i + 1)).replace(u';', u' '));
        suffixes << parts.at(i + 1).section(u';', 0, 0).section(u'.', -1);
    }
    QFileDialog dialog(request.owner, request.caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    if (!suffixes.isEmpty())
        dialog.setDefaultSuffix(suffixes.first());
    // A name typed without an extension gets the one of the filter shown.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& chosen) {
        const qsizetype at = filters.indexOf(chosen);
        if (at >= 0)
            dialog.setDefaultSuffix(suffixes.at(at));
    });
    dialog.selectFile(request.initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

int InteractivePrompts::runModal(QDialog& dialog) {
    return dialog.exec();
}

} // namespace pf
