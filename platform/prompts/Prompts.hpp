#pragma once

#include "platform/framework/Menu.hpp"

#include <QPoint>
#include <QString>
#include <optional>

class QDialog;
class QWidget;

namespace pf {

/// Buttons and answers of a message box, numbered as the system expects them.
enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Question, Warning, Error, Information };
enum MessageAnswer : int { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

/// Placement flags of a popup menu.
enum PopupFlags : unsigned {
    PopupLeftAlign = 0x0000,
    PopupCenterAlign = 0x0004,
    PopupRightAlign = 0x0008,
    PopupTopAlign = 0x0000,
    PopupVCenterAlign = 0x0010,
    PopupBottomAlign = 0x0020,
    PopupReturnCommand = 0x0100,
};

struct MessageRequest {
    QString text;
    QString caption;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    QWidget* owner = nullptr;
};

struct PopupRequest {
    Menu menu;          ///< the items as shown: grayed and checked states included
    QPoint screenPos;   ///< the anchor point, in screen coordinates
    unsigned flags = 0; ///< PopupFlags
    QWidget* owner = nullptr;
};

struct OpenFileRequest {
    QString filter; ///< "description|pattern|...||"
    QString initialName;
    QString defaultExtension;
    QWidget* owner = nullptr;
};

/// A file to write anywhere the user may: the user's own file, outside the storage.
struct SaveFileRequest {
    QString caption;
    QString filter;      ///< "description|pattern|...||"; the first pattern is the default
    QString initialName; ///< the file name proposed
    QWidget* owner = nullptr;
};

/// Answers every modal interaction of the program. The program uses the interactive
/// handler; tests install a scripted one that answers and records what was asked.
class PromptHandler {
public:
    virtual ~PromptHandler() = default;
    /// Returns a MessageAnswer.
    virtual int messageBox(const MessageRequest& request) = 0;
    /// Returns the chosen command id, 0 when the menu was dismissed.
    virtual int popupMenu(const PopupRequest& request) = 0;
    /// Returns the chosen file's device path, or nothing when cancelled.
    virtual std::optional<QString> openFile(const OpenFileRequest& request) = 0;
    /// Returns the chosen host file's path, or nothing when cancelled.
    virtual std::optional<QString> saveFile(const SaveFileRequest& request) = 0;
    /// Runs `dialog` modally; returns its result (QDialog::Accepted or Rejected).
    virtual int runModal(QDialog& dialog) = 0;
};

/// The one seam through which the program shows message boxes, popup menus, the
/// open-file dialog and modal dialogs.
class Prompts {
public:
    static PromptHandler& handler();
    /// Installs `handler` (not owned); nullptr restores the interactive handler.
    static void setHandler(PromptHandler* handler);

    /// A message box with the application's name as caption.
    static int messageBox(const QString& text, MessageButtons buttons,
                          MessageIcon icon = MessageIcon::None, QWidget* owner = nullptr);
    static int popupMenu(const Menu& menu, QPoint screenPos, unsigned flags, QWidget* owner);
    static std::optional<QString> openFile(const QString& filter, QWidget* owner);
    static std::optional<QString> saveFile(const QString& caption, const QString& filter,
                                           const QString& initialName, QWidget* owner);
    static int runModal(QDialog& dialog);

    /// True while a prompt is waiting for its answer.
    static bool isShowing();

    /// The caption of every message box; the framework sets it to the application's name.
    static void setCaption(const QString& caption);
    static const QString& caption();
};

} // namespace pf
