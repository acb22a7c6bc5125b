#pragma once

#include "platform/prompts/Prompts.hpp"

#include <QDialog>
#include <QString>
#include <deque>
#include <functional>
#include <variant>
#include <vector>

namespace testing_support {

/// Answers the program's prompts from a script and records what was asked.
/// Installed for its lifetime; a prompt that the script did not expect fails the test.
class ScriptedPrompts final : public pf::PromptHandler {
public:
    using DialogScript = std::function<int(QDialog&)>;

    struct Asked {
        enum class Kind { Message, Popup, OpenFile, Modal, SaveFile } kind;
        pf::MessageRequest message; ///< for Message
        pf::PopupRequest popup;     ///< for Popup
        pf::OpenFileRequest openFile;
        QString dialogClass; ///< for Modal: the dialog's class name
        pf::SaveFileRequest saveFile;
    };

    ScriptedPrompts();
    ~ScriptedPrompts() override;
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

    /// The next message box is answered with `answer` (pf::IdYes, pf::IdNo, pf::IdOk).
    void answerMessage(int answer);
    /// The next popup menu returns `command` (0: dismissed).
    void answerPopup(int command);
    /// The next open-file dialog returns `devicePath`, or is cancelled with std::nullopt.
    void answerOpenFile(std::optional<QString> devicePath);
    /// The next save-file dialog returns the host path `file`, or is cancelled with
    /// std::nullopt.
    void answerSaveFile(std::optional<QString> file);
    /// The next modal dialog is shown (not executed) and handed to `script`, whose result is
    /// the dialog's result.
    void answerModal(DialogScript script);

    /// Runs `look` at every prompt, before it is answered: a test can see the program's state
    /// while the prompt waits.
    void whileAsking(std::function<void()> look) { whileAsking_ = std::move(look); }

    const std::vector<Asked>& asked() const { return asked_; }
    /// The message boxes asked so far, in order.
    std::vector<pf::MessageRequest> messages() const;
    /// True when every scripted answer has been used.
    bool allAnswered() const { return script_.empty(); }
    void clear();

    int messageBox(const pf::MessageRequest& request) override;
    int popupMenu(const pf::PopupRequest& request) override;
    std::optional<QString> openFile(const pf::OpenFileRequest& request) override;
    std::optional<QString> saveFile(const pf::SaveFileRequest& request) override;
    int runModal(QDialog& dialog) override;

private:
    struct SaveAnswer {
        std::optional<QString> file;
    };
    using Answer = std::variant<int /*message*/, std::pair<int, int> /*popup*/,
                                std::optional<QString>, DialogScript, SaveAnswer>;
    template <typename T> bool take(T& out, const char* what);

    std::deque<Answer> script_;
    std::vector<Asked> asked_;
    std::function<void()> whileAsking_;
};

} // namespace testing_support
