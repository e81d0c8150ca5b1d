#pragma once

// Change notices of a database and the watched reads that follow them. A
// notice (the set of tables changed by one committed transaction) re-runs
// every watch that reads one of those tables, once: a watch already queued
// for a re-run is not queued twice. Re-runs happen on the watch's own
// connection worker; results go to a GLib main context, newest only.
// Any thread.

#include <glib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/data/database/database_connection.hpp"
#include "core/data/database/main_loop_post.hpp"
#include "core/data/database/outcome.hpp"

namespace bramet {

class TableUpdateHub;

namespace detail {

struct WatchState {
    TableSet tables;
    // Decides on a notice whether to re-run (for example to skip notices
    // that carry a marker table); none means always.
    std::function<bool(const TableSet&)> accepts;
    std::weak_ptr<DatabaseConnection> connection;
    std::function<void(DatabaseSession*, std::exception_ptr, std::uint64_t)> run;
    // Set on a plain listener of notices (no query): gets every notice.
    std::function<void(const TableSet&)> notice;
    std::atomic<bool> queued{false};
    std::atomic<bool> alive{true};
    std::atomic<std::uint64_t> generation{0};

    void schedule(const std::shared_ptr<WatchState>& self);
};

}  // namespace detail

// Keeps a watch alive; dropping it stops re-runs and deliveries. Main thread.
class WatchHandle {
public:
    WatchHandle() = default;
    explicit WatchHandle(std::shared_ptr<detail::WatchState> state) : _state(std::move(state)) {}
    ~WatchHandle() { cancel(); }
    WatchHandle(WatchHandle&&) noexcept = default;
    WatchHandle& operator=(WatchHandle&& other) noexcept {
        cancel();
        _state = std::move(other._state);
        return *this;
    }
    void cancel() {
        if (_state) _state->alive = false;
        _state.reset();
    }
    bool active() const { return _state != nullptr; }

private:
    std::shared_ptr<detail::WatchState> _state;
};

struct WatchOptions {
    std::function<bool(const TableSet&)> accepts{};
    GMainContext* context = nullptr;  // null: the default main context
};

class TableUpdateHub {
public:
    // Re-runs the watches of any of these tables.
    void publish(const TableSet& tables);

    // Hands every notice published from now on, unchanged, to `onNotice` on
    // the main context, in publishing order, until the handle is dropped.
    WatchHandle listen(std::function<void(const TableSet&)> onNotice, GMainContext* context = nullptr);

    // Runs `query` on `connection` now and after every notice that touches
    // `tables`; each result goes to `onResult` on the main context.
    template <typename R>
    WatchHandle watch(const std::shared_ptr<DatabaseConnection>& connection, TableSet tables,
                      std::function<R(DatabaseSession&)> query, std::function<void(Outcome<R>)> onResult,
                      WatchOptions options = {}) {
        auto state = std::make_shared<detail::WatchState>();
        state->tables = std::move(tables);
        state->accepts = std::move(options.accepts);
        state->connection = connection;
        struct Delivery {
            std::function<void(Outcome<R>)> onResult;
            std::uint64_t lastDelivered = 0;  // main thread only
        };
        auto delivery = std::make_shared<Delivery>(Delivery{std::move(onResult)});
        GMainContext* context = options.context;
        std::weak_ptr<detail::WatchState> weak = state;
        state->run = [query = std::move(query), delivery, context, weak](
                         DatabaseSession* session, std::exception_ptr failure, std::uint64_t generation) {
            auto outcome = std::make_shared<Outcome<R>>(outcomeOf(failure, [&] { return query(*session); }));
            postToMainContext(context, [delivery, outcome, generation, weak] {
                auto live = weak.lock();
                if (!live || !live->alive) return;
                // An older run finishing late never replaces a newer result.
                if (generation <= delivery->lastDelivered) return;
                delivery->lastDelivered = generation;
                delivery->onResult(std::move(*outcome));
            });
        };
        {
            std::lock_guard lock(_mutex);
            _watches.push_back(state);
        }
        state->schedule(state);
        return WatchHandle(state);
    }

private:
    std::mutex _mutex;
    std::vector<std::weak_ptr<detail::WatchState>> _watches;
    std::vector<std::weak_ptr<detail::WatchState>> _listeners;
};

}  // namespace bramet
