/*
 * Maps command numbers to handlers and optional state updaters, and answers false for an unbound
 * number so that the caller can try another target.
 */
#include "platform/framework/CommandTarget.hpp"

namespace pf {

bool CommandTarget::onCommand(int id) {
    auto it = bindings_.find(id);
    if (it == bindings_.end() || !it->second.handler)
        return false;
    // Copy first: a handler may rebind or destroy its target.
    Handler handler = it->second.handler;
    handler();
    return true;
}

bool CommandTarget::onUpdateCommand(int id, CommandState& state) {
    auto it = bindings_.find(id);
    if (it == bindings_.end())
        return false;
    // Resets whatever the caller passed in, so a binding without an updater reports enabled and
    // unchecked.
    state = CommandState{};
    if (it->second.updater)
        it->second.updater(state);
    return true;
}

void CommandTarget::bindCommand(int id, Handler handler, Updater updater) {
    // Binding a number again replaces both its handler and its updater.
    bindings_[id] = Binding{std::move(handler), std::move(updater)};
}

} // namespace pf
