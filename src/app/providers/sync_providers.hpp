#pragma once

// The holders that build and wire the sync engine: the blob folder and its
// store, the local cycle, the Drive storage, the service, and the small
// functions around them (clocks, this device's name and kind, the safety
// backup, the signed-in account, sharing the diagnostic report). The four
// engine objects are built asynchronously on first use and kept, or their
// failure kept, until they are invalidated; invalidating one also drops the
// ones built from it, so the chain is built again at the next use:
//   blob folder -> blob store -> cycle -> restore points -> service, and
//   storage -> service. The restore points are built once per chain beside
//   the service, which takes their daily point and keeps them alive.
// A failed build, or a factory reset, invalidates them. Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"
#include "features/sync/domain/sync_device_info.hpp"

namespace bramet {

class FileBlobStore;
class LocalSyncCycle;
class NetworkWarmUp;
class SyncController;
class SyncRestorePoints;
class SyncService;
class SyncStorage;
struct CloudAccount;

// One link of the engine chain: dropping it drops what was built from it.
class SyncEngineLink {
public:
    SyncEngineLink() = default;
    virtual ~SyncEngineLink() { *_alive = false; }
    SyncEngineLink(const SyncEngineLink&) = delete;
    SyncEngineLink& operator=(const SyncEngineLink&) = delete;

    // Drops this link's value (or failure), then its dependents'.
    void invalidate() {
        drop();
        auto dependents = _dependents;  // a dependent may register anew while it drops
        for (const auto& [alive, link] : dependents) {
            if (auto live = alive.lock(); live && *live) link->invalidate();
        }
    }
    // `dependent` is built from this link.
    void feeds(SyncEngineLink& dependent) {
        for (const auto& [alive, link] : _dependents) {
            if (link == &dependent) return;
        }
        _dependents.emplace_back(dependent._alive, &dependent);
    }

protected:
    virtual void drop() = 0;

private:
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::vector<std::pair<std::weak_ptr<bool>, SyncEngineLink*>> _dependents;
};

// An engine object built on first use. Every reader awaits the same build;
// a failed build stays the answer until the link is invalidated.
template <typename T>
class SyncEngineSlot final : public SyncEngineLink {
public:
    using Build = std::function<Task<std::shared_ptr<T>>()>;
    explicit SyncEngineSlot(Build build) : _build(std::move(build)) {}

    Task<std::shared_ptr<T>> get() {
        if (!_value) {
            ++_builds;
            _value = _build();
        }
        return *_value;
    }
    // How many builds were started (tests).
    int builds() const { return _builds; }

private:
    void drop() override { _value.reset(); }

    Build _build;
    std::optional<Task<std::shared_ptr<T>>> _value;
    int _builds = 0;
};

// The current time in whole milliseconds since the Unix epoch.
using SyncWallClock = std::function<std::int64_t()>;
// This device's name and kind; none when the identity cannot be read.
using SyncDeviceInfoSource = std::function<Task<std::optional<SyncDeviceInfo>>()>;
// Writes a local backup archive of the library; fails with the reason.
using SyncSafetyBackup = std::function<Task<void>()>;
// The account of the sync grant; none when not signed in or on any failure.
using SyncCloudAccountSource = std::function<Task<std::optional<CloudAccount>>()>;
// Writes the diagnostic report to "bramet-sync.txt" in the app's private
// temporary folder and offers it to be saved.
using SyncReportSharer = std::function<Task<void>(std::string text)>;

extern const Provider<SyncEngineSlot<std::filesystem::path>> syncBlobDirectoryProvider;
extern const Provider<SyncEngineSlot<FileBlobStore>> syncBlobStoreProvider;
extern const Provider<SyncWallClock> syncWallClockProvider;
extern const Provider<SyncEngineSlot<LocalSyncCycle>> syncCycleProvider;
extern const Provider<SyncStorage> syncStorageProvider;
extern const Provider<SyncDeviceKind> syncDeviceKindProvider;
extern const Provider<SyncDeviceInfoSource> syncDeviceInfoProvider;
extern const Provider<SyncEngineSlot<SyncRestorePoints>> syncRestorePointsProvider;
extern const Provider<SyncEngineSlot<SyncService>> syncServiceProvider;
extern const Provider<SyncSafetyBackup> syncSafetyBackupProvider;
extern const Provider<SyncCloudAccountSource> syncAccountProvider;
extern const Provider<SyncReportSharer> syncReportSharerProvider;
// The network stack loaded on a thread of its own: start-up starts it after
// the first frame when sync is on, the engine awaits it before its requests,
// and the scope's end waits for its thread.
extern const Provider<NetworkWarmUp> networkWarmUpProvider;

// The card's account row over the sync grant: the account, and the bytes
// of its photo's address.
ProviderOverride boundSyncAccountSourceOverride();

// The sync controller over the real engine, as the app binds it (the
// always-off controller stays the provider's own default, for tests that
// want sync off). Its first load starts on the main loop after it is built.
std::shared_ptr<SyncController> makeBoundSyncController(ProviderScope& scope);

// The binding start-up puts in the root scope.
ProviderOverride boundSyncControllerOverride();

}  // namespace bramet
