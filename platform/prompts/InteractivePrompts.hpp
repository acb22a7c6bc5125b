#pragma once

#include "platform/prompts/Prompts.hpp"

namespace pf {

/// Asks the person at the screen: Qt's message box, menu and dialogs.
class InteractivePrompts final : public PromptHandler {
public:
    int messageBox(const MessageRequest& request) override;
    int popupMenu(const PopupRequest& request) override;
    std::optional<QString> openFile(const OpenFileRequest& request) override;
    std::optional<QString> saveFile(const SaveFileRequest& request) override;
    int runModal(QDialog& dialog) override;
};

} // namespace pf
