/*
 * Passes change notices to listeners and queues re-runs of the watches whose tables were touched.
 * The hub holds weak pointers only, so a watch or listener depends on its WatchHandle to stay
 * alive, and publish sweeps out the dead ones. A re-run goes from publish through schedule to the
 * connection's queue, where the state's run function gets the session and a generation number.
 */
#include "core/data/database/table_update_hub.hpp"

#include <algorithm>

namespace bramet {

namespace detail {

void WatchState::schedule(const std::shared_ptr<WatchState>& self) {
    if (!alive) return;
    if (queued.exchange(true)) return;  // a re-run is already waiting
    auto target = connection.lock();
    if (!target) {
        // Undoes the claim made by the exchange, as no queued job will clear it.
        queued = false;
        return;
    }
    std::weak_ptr<WatchState> weak = self;
    target->enqueue([weak](DatabaseSession* session, std::exception_ptr failure) {
        auto state = weak.lock();
        if (!state) return;
        // Cleared before the query runs, so a commit during the run queues
        // one more run.
        state->queued = false;
        if (!state->alive) return;
        // The number rises with each run, so delivery can drop a result older than the last one
        // shown.
        state->run(session, failure, ++state->generation);
    });
}

}  // namespace detail

WatchHandle TableUpdateHub::listen(std::function<void(const TableSet&)> onNotice, GMainContext* context) {
    auto state = std::make_shared<detail::WatchState>();
    std::weak_ptr<detail::WatchState> weak = state;
    auto callback = std::make_shared<std::function<void(const TableSet&)>>(std::move(onNotice));
    // The state owns this function, so a strong capture of the state would form a cycle and keep
    // it alive for good.
    state->notice = [weak, callback, context](const TableSet& tables) {
        postToMainContext(context, [weak, callback, tables] {
            auto live = weak.lock();
            if (!live || !live->alive) return;
            (*callback)(tables);
        });
    };
    {
        std::lock_guard lock(_mutex);
        _listeners.push_back(state);
    }
    return WatchHandle(state);
}

void TableUpdateHub::publish(const TableSet& tables) {
    std::vector<std::shared_ptr<detail::WatchState>> hit;
    std::vector<std::shared_ptr<detail::WatchState>> listeners;
    {
        std::lock_guard lock(_mutex);
        std::erase_if(_listeners, [](const auto& weak) {
            auto state = weak.lock();
            return !state || !state->alive;
        });
        for (const auto& weak : _listeners) {
            if (auto state = weak.lock()) listeners.push_back(std::move(state));
        }
        std::erase_if(_watches, [](const auto& weak) {
            auto state = weak.lock();
            return !state || !state->alive;
        });
        for (const auto& weak : _watches) {
            auto state = weak.lock();
            if (!state) continue;
            bool touches = std::any_of(state->tables.begin(), state->tables.end(),
                                       [&](const std::string& t) { return tables.contains(t); });
            if (touches) hit.push_back(std::move(state));
        }
    }
    // Runs after the lock is released: _mutex is not recursive, so an accepts function that called
    // watch or listen on this hub under it would deadlock.
    for (const auto& state : listeners) state->notice(tables);
    for (const auto& state : hit) {
        if (state->accepts && !state->accepts(tables)) continue;
        state->schedule(state);
    }
}

}  // namespace bramet
