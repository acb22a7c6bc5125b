#include "platform/prompts/Prompts.hpp"

#include "platform/prompts/InteractivePrompts.hpp"

namespace pf {
namespace {

InteractivePrompts& interactive() {
    static InteractivePrompts prompts;
    return prompts;
}

PromptHandler* installed = nullptr;
QString& captionText() {
    static QString caption;
    return caption;
}

} // namespace

PromptHandler& Prompts::handler() {
    return installed ? *installed : interactive();
}

void Prompts::setHandler(PromptHandler* handler) {
    installed = handler;
}

int Prompts::messageBox(const QString& text, MessageButtons buttons, MessageIcon icon,
                        QWidget* owner) {
    return handler().messageBox({text, captionText(), buttons, icon, owner});
}

int Prompts::popupMenu(const Menu& menu, QPoint screenPos, unsigned flags, QWidget* owner) {
    return handler().popupMenu({menu, screenPos, flags, owner});
}

std::optional<QString> Prompts::openFile(const QString& filter, QWidget* owner) {
    return handler().openFile({filter, QString(), QString(), owner});
}

int Prompts::runModal(QDialog& dialog) {
    return handler().runModal(dialog);
}

void Prompts::setCaption(const QString& caption) {
    captionText() = caption;
}

const QString& Prompts::caption() {
    return captionText();
}

} // namespace pf
