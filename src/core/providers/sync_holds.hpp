#pragma once

// Holds that keep automatic sync from starting while a mass change is under
// way: while any is open the automation starts no run and makes no news
// check, and runs what it was asked for once the last is released. A hold
// stops neither a run in progress nor one the user starts by hand. The
// registry sits in core because the features that take holds (imports, bulk
// deletes, restores) stand below the sync that waits on them. Main thread
// only; listeners are called synchronously, from a copy of the list, so a
// listener may add or remove listeners or take and release holds.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sigc++/signal.h>

namespace bramet {

class SyncHolds;

// One open hold. Released once: by release() or, at the latest, when it
// is destroyed, so every path out of an operation lets go of it.
class SyncHold {
public:
    SyncHold() = default;
    SyncHold(SyncHold&& other) noexcept;
    SyncHold& operator=(SyncHold&& other) noexcept;
    SyncHold(const SyncHold&) = delete;
    SyncHold& operator=(const SyncHold&) = delete;
    ~SyncHold() { release(); }

    // Removes this very hold (not another of the same reason); later calls do nothing.
    void release();
    bool open() const;
    const std::string& reason() const { return _reason; }

private:
    friend class SyncHolds;
    SyncHold(std::weak_ptr<SyncHolds*> registry, std::uint64_t id, std::string reason)
        : _registry(std::move(registry)), _id(id), _reason(std::move(reason)) {}
    std::weak_ptr<SyncHolds*> _registry;
    std::uint64_t _id = 0;
    std::string _reason;
};

class SyncHolds {
public:
    SyncHolds() : _self(std::make_shared<SyncHolds*>(this)) {}
    SyncHolds(const SyncHolds&) = delete;
    SyncHolds& operator=(const SyncHolds&) = delete;

    SyncHold hold(std::string reason);
    // The reasons of the holds not yet released, oldest first.
    std::vector<std::string> openReasons() const;
    // The reason of the oldest open hold; none when nothing is held.
    std::optional<std::string> reason() const;
    bool isHeld() const { return !_open.empty(); }
    bool held() const { return isHeld(); }

    using ListenerId = std::uint64_t;
    // Called after every hold and release, in the order added. A listener
    // removed during a notification is still called in that pass; one added
    // is called from the next.
    ListenerId addListener(std::function<void()> listener);
    void removeListener(ListenerId id);
    // Fires after the listeners, on every hold and release.
    sigc::signal<void()>& signalChanged() { return _changed; }

private:
    friend class SyncHold;
    void release(std::uint64_t id);
    void notify();

    struct Entry {
        std::uint64_t id;
        std::string reason;
    };
    std::shared_ptr<SyncHolds*> _self;
    std::vector<Entry> _open;
    std::uint64_t _next = 1;
    std::vector<std::pair<ListenerId, std::shared_ptr<std::function<void()>>>> _listeners;
    ListenerId _nextListener = 1;
    sigc::signal<void()> _changed;
};

}  // namespace bramet
