/*
 * Publishes the automation status to listeners and reduces platform reports to yes-or-no answers.
 * Each listener gets its own id, by which the returned function removes it.
 */
#include "features/sync/domain/sync_automation.hpp"

#include <algorithm>
#include <utility>

namespace bramet {

void SyncAutoStatusNotifier::update(std::optional<SyncAutoStatus> next) {
    if (next == _value) return;
    _value = std::move(next);
    // A copy: a listener may unsubscribe (itself or another) while it runs.
    const auto listeners = *_listeners;
    // The new value is already stored, so value() agrees with the argument. A listener removed
    // during this loop is still called once from the copy.
    for (const auto& listener : listeners) listener.call(_value);
}

SyncUnsubscribe SyncAutoStatusNotifier::listen(std::function<void(const std::optional<SyncAutoStatus>&)> listener) {
    const std::uint64_t id = _nextId++;
    _listeners->push_back({id, std::move(listener)});
    // The weak pointer lets this function outlive the notifier: lock() then fails and nothing
    // happens.
    return [weak = std::weak_ptr<std::vector<Listener>>(_listeners), id] {
        if (auto listeners = weak.lock()) {
            std::erase_if(*listeners, [id](const Listener& l) { return l.id == id; });
        }
    };
}

bool syncIsForegroundOf(std::optional<SyncLifecycleState> reported) {
    return !reported || *reported == SyncLifecycleState::resumed;
}

bool syncOnlineOf(const std::vector<SyncConnectionKind>& kinds) {
    return std::any_of(kinds.begin(), kinds.end(), [](SyncConnectionKind k) { return k != SyncConnectionKind::none; });
}

}  // namespace bramet
