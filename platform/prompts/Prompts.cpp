#include "platform/prompts/Prompts.hpp"

#include "platform/prompts/InteractivePrompts.hpp"

namespace pf {
namespace {

InteractivePrompts& interactive() {
    static InteractivePrompts prompts;
    return prompts;
}

PromptHandler* installed = nullptr;
int showing = 0;

// Counts a prompt as showing for as long as it waits for its answer.
class Showing {
public:
    Showing() { ++showing; }
    ~Showing() { --showing; }
    Showing(const Showing&) = delete;
    Showing& operator=(const Showing&) = delete;
};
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
    Showing guard;
    return handler().messageBox({text, captionText(), buttons, icon, owner});
}

int Prompts::popupMenu(const Menu& menu, QPoint screenPos, unsigned flags, QWidget* owner) {
    Showing guard;
    return handler().popupMenu({menu, screenPos, flags, owner});
}

std::optional<QString> Prompts::openFile(const QString& filter, QWidget* owner) {
    Showing guard;
    return handler().openFile({filter, QString(), QString(), owner});
}

std::optional<QString> Prompts::saveFile(const QString& caption, const QString& filter,
                                         const QString& initialName, QWidget* owner) {
    Showing guard;
    return handler().saveFile({caption, filter, initialName, owner});
}

int Prompts::runModal(QDialog& dialog) {
    Showing guard;
    return handler().runModal(dialog);
}

bool Prompts::isShowing() {
    return showing > 0;
}

void Prompts::setCaption(const QString& caption) {
    captionText() = caption;
}

const QString& Prompts::caption() {
    return captionText();
}

} // namespace pf
