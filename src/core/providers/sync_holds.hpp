#pragma once

// Holds that keep automatic sync from starting while a mass change is under
// way. Automatic sync is not built yet: the registry only keeps the reasons
// of the open holds, so callers and tests can see them. The registry sits in
// core because the features that take holds (imports, bulk deletes,
// restores) stand below the sync that waits on them. Main thread only.

#include <cstdint>
#include <memory>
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

    void release();
    bool open() const;

private:
    friend class SyncHolds;
    SyncHold(std::weak_ptr<SyncHolds*> registry, std::uint64_t id) : _registry(std::move(registry)), _id(id) {}
    std::weak_ptr<SyncHolds*> _registry;
    std::uint64_t _id = 0;
};

class SyncHolds {
public:
    SyncHolds() : _self(std::make_shared<SyncHolds*>(this)) {}
    SyncHolds(const SyncHolds&) = delete;
    SyncHolds& operator=(const SyncHolds&) = delete;

    SyncHold hold(std::string reason);
    // The reasons of the holds not yet released, oldest first.
    std::vector<std::string> openReasons() const;
    bool held() const { return !_open.empty(); }
    // Fires after every hold and release.
    sigc::signal<void()>& signalChanged() { return _changed; }

private:
    friend class SyncHold;
    void release(std::uint64_t id);

    struct Entry {
        std::uint64_t id;
        std::string reason;
    };
    std::shared_ptr<SyncHolds*> _self;
    std::vector<Entry> _open;
    std::uint64_t _next = 1;
    sigc::signal<void()> _changed;
};

}  // namespace bramet
