/*
 * Answers the program's prompts from a queue that the test fills beforehand, while this object is
 * installed as the prompt handler. Each request is recorded in asked_ first, then take() removes
 * the front answer if its type fits the prompt. Answers must therefore be queued in the order the
 * prompts will come. A missing or unfitting one fails the test, and the prompt gets a fallback
 * result.
 */
#include "tests/support/ScriptedPrompts.hpp"

#include <QTest>

namespace testing_support {

ScriptedPrompts::ScriptedPrompts() {
    pf::Prompts::setHandler(this);
}

ScriptedPrompts::~ScriptedPrompts() {
    pf::Prompts::setHandler(nullptr);
}

void ScriptedPrompts::answerMessage(int answer) {
    script_.emplace_back(std::in_place_index<0>, answer);
}

void ScriptedPrompts::answerPopup(int command) {
    // The command travels in a pair so that its type differs from a message answer's plain int;
    // take() tells answers apart by type alone. The second number is not read.
    script_.emplace_back(std::in_place_index<1>, std::make_pair(command, 0));
}

void ScriptedPrompts::answerOpenFile(std::optional<QString> devicePath) {
    script_.emplace_back(std::in_place_index<2>, std::move(devicePath));
}

void ScriptedPrompts::answerSaveFile(std::optional<QString> file) {
    // Wrapped for the same reason: an open-file answer is also an optional string.
    script_.emplace_back(SaveAnswer{std::move(file)});
}

void ScriptedPrompts::answerModal(DialogScript script) {
    script_.emplace_back(std::in_place_index<3>, std::move(script));
}

std::vector<pf::MessageRequest> ScriptedPrompts::messages() const {
    std::vector<pf::MessageRequest> out;
    for (const auto& a : asked_)
        if (a.kind == Asked::Kind::Message)
            out.push_back(a.message);
    return out;
}

void ScriptedPrompts::clear() {
    script_.clear();
    asked_.clear();
}

template <typename T> bool ScriptedPrompts::take(T& out, const char* what) {
    // The hook runs after the request is recorded and before the queue is checked, so an answer it
    // adds still counts.
    if (whileAsking_)
        whileAsking_();
    // An unfitting answer stays at the front: with a popup answer queued before a message answer,
    // a message box fails and the popup answer still waits.
    if (script_.empty() || !std::holds_alternative<T>(script_.front())) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected prompt: %1").arg(QLatin1String(what))),
                     __FILE__, __LINE__);
        return false;
    }
    out = std::get<T>(script_.front());
    script_.pop_front();
    return true;
}

int ScriptedPrompts::messageBox(const pf::MessageRequest& request) {
    Asked a{Asked::Kind::Message, request, {}, {}, {}};
    asked_.push_back(a);
    int answer = 0;
    if (!take(answer, qPrintable(QStringLiteral("message box \"%1\"").arg(request.text))))
        return request.buttons == pf::MessageButtons::YesNo ? pf::IdNo : pf::IdOk;
    return answer;
}

int ScriptedPrompts::popupMenu(const pf::PopupRequest& request) {
    Asked a{Asked::Kind::Popup, {}, request, {}, {}};
    asked_.push_back(a);
    std::pair<int, int> answer{0, 0};
    if (!take(answer, "popup menu"))
        return 0;
    return answer.first;
}

std::optional<QString> ScriptedPrompts::openFile(const pf::OpenFileRequest& request) {
    Asked a{Asked::Kind::OpenFile, {}, {}, request, {}};
    asked_.push_back(a);
    // An empty answer from the script and the fallback look alike to the program, but only the
    // fallback fails the test.
    std::optional<QString> answer;
    if (!take(answer, "open-file dialog"))
        return std::nullopt;
    return answer;
}

std::optional<QString> ScriptedPrompts::saveFile(const pf::SaveFileRequest& request) {
    Asked a{Asked::Kind::SaveFile, {}, {}, {}, {}, request};
    asked_.push_back(a);
    SaveAnswer answer;
    if (!take(answer, "save-file dialog"))
        return std::nullopt;
    return answer.file;
}

int ScriptedPrompts::runModal(QDialog& dialog) {
    Asked a{Asked::Kind::Modal, {}, {}, {}, QString::fromLatin1(dialog.metaObject()->className())};
    asked_.push_back(a);
    DialogScript script;
    if (!take(script, "modal dialog"))
        return QDialog::Rejected;
    // The dialog is shown without a modal loop, and the script's return value is the result. Its
    // entry has already left the queue, so prompts raised while it runs take the answers after it.
    dialog.show();
    const int result = script(dialog);
    dialog.hide();
    return result;
}

} // namespace testing_support
