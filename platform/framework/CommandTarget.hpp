#pragma once

#include <functional>
#include <unordered_map>

namespace pf {

/// What the command bar shows for a command: whether it can be chosen and whether it is checked.
struct CommandState {
    bool enabled = true;
    bool checked = false;
};

/// Something that can handle commands by number: the application, the document, the frame
/// and the views. Each target binds its commands in its constructor; routing asks the targets
/// in turn until one has a handler.
class CommandTarget {
public:
    using Handler = std::function<void()>;
    using Updater = std::function<void(CommandState&)>;

    virtual ~CommandTarget() = default;

    /// Runs the handler of `id`; false when this target has none.
    virtual bool onCommand(int id);
    /// Fills `state` for `id`; false when this target has no handler for it.
    virtual bool onUpdateCommand(int id, CommandState& state);

protected:
    /// Binds `id` to `handler`; `updater`, when given, decides the command's state.
    void bindCommand(int id, Handler handler, Updater updater = {});

private:
    struct Binding {
        Handler handler;
        Updater updater;
    };
    std::unordered_map<int, Binding> bindings_;
};

} // namespace pf
