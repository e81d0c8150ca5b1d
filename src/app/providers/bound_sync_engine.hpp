#pragma once

// The sync controller's engine over the real one: runs, the news check and
// reconnecting go to the SyncService of the engine chain; the local state,
// the pending files' titles and the switch go to the database through the
// local state and shadow stores; the grant to the sync authenticator and its
// storage; the device to its identity; the safety backup to the backup
// controller; the restore points to the SyncRestorePoints of the chain.
// Main thread only; the work runs on the database worker and the GLib loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/providers/sync_providers.hpp"
#include "features/sync/presentation/sync_engine.hpp"

namespace bramet {

class AnalyticsService;
class AppDatabase;
class DeviceIdentityService;
class DriveAuthenticator;
class NetworkWarmUp;
class ProviderScope;
struct SyncLocalState;

class BoundSyncEngine final : public SyncEngine {
public:
    struct Deps {
        // Shared with the app's holders: the controller may outlive them by a
        // step of a load or a run that was under way when they went.
        std::shared_ptr<SyncEngineSlot<SyncService>> service;
        // The restore points built beside the service (the same chain).
        std::shared_ptr<SyncEngineSlot<SyncRestorePoints>> points;
        // The root of the chain: dropping it rebuilds everything at the next use.
        std::shared_ptr<SyncEngineLink> chainRoot;
        std::shared_ptr<AppDatabase> database;
        std::shared_ptr<DeviceIdentityService> identity;
        std::shared_ptr<DriveAuthenticator> authenticator;
        std::shared_ptr<SyncStorage> storage;
        // Looked up at each call (the backup wiring is built only when needed).
        std::function<SyncSafetyBackup()> safetyBackup;
        std::shared_ptr<AnalyticsService> analytics;
        SyncDeviceKind kind = SyncDeviceKind::computer;
        // Awaited before the engine's requests (runs, the news check, access,
        // sign-in); none runs them at once.
        std::shared_ptr<NetworkWarmUp> network;
    };

    explicit BoundSyncEngine(Deps deps);

    Task<SyncReport> syncNow(std::function<void(const SyncProgress&)> onProgress,
                             std::function<bool()> isCancelled) override;
    Task<SyncNewsCheck> inspectNews() override;
    Task<void> reconnectDevice(std::string deviceId) override;
    void invalidate() override;

    Task<SyncLocalView> loadLocalState() override;
    Task<void> setEnabled(bool enabled) override;
    Task<SyncDeviceSelf> deviceIdentity() override;
    SyncDeviceKind deviceKind() const override { return _deps.kind; }
    Task<std::vector<PendingItem>> describePending(std::vector<PendingWait> waits,
                                                   std::map<std::string, std::string> deviceNames) override;

    Task<bool> isAuthorized() override;
    Task<void> forgetToken() override;
    Task<bool> authorize() override;
    Task<void> checkAccess() override;

    Task<void> safetyBackup() override;
    void recordSyncEnabled() override;

    // The restore points: a restore's expected failures come back as the
    // attempt's problem; a chain that cannot be built is notReady.
    Task<std::optional<std::vector<SyncVersion>>> listVersions() override;
    Task<SyncVersionSongs> versionSongs(SyncVersion version) override;
    Task<SyncRestoreAttempt> restoreVersion(SyncVersion version, std::optional<std::set<std::string>> onlySongs,
                                            std::function<void(SyncRestoreStep)> onStep,
                                            SyncRestoreRoundRunner runRound) override;

    // The device list's changes and the report's file names.
    Task<void> forgetDevice(std::string deviceId, std::optional<std::string> name) override;
    Task<std::string> renameDevice(std::string name) override;
    Task<std::vector<std::string>> listStateFiles() override;

private:
    Deps _deps;
};

// The local state as the controller reads it, from the stored row: the
// last contact of each other device whose state file was merged (the stamp
// of that file's name), the devices disconnected by an entry that is on,
// the awaited files. Pure.
SyncLocalView syncLocalViewOf(const SyncLocalState& state);

// The engine over the providers of the root scope.
std::shared_ptr<BoundSyncEngine> makeBoundSyncEngine(ProviderScope& scope);

}  // namespace bramet
