#pragma once

// What the sync controller asks of the sync engine and of the services
// around it (the sync grant, the local sync state, the device identity, the
// safety backup). app/ binds it to the real engine; tests hand in a fake.
// Every call is made on the main thread and awaited there: the work itself
// runs on the engine's workers and the GLib loop. Calls may throw; the
// controller catches, logs and folds what they throw.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/utils/task.hpp"
#include "features/sync/domain/sync_scheduler.hpp"
#include "features/sync/domain/pending_wait.hpp"
#include "features/sync/domain/sync_device_info.hpp"
#include "features/sync/domain/sync_report.hpp"
#include "features/sync/presentation/sync_ui_state.hpp"

namespace bramet {

// The answer of the light check for news in the cloud.

// The sign-in to the sync grant failed (the authenticator's own error, for
// instance the keyring): its message and, when it has one, its code.
class SyncSignInError : public std::runtime_error {
public:
    SyncSignInError(const std::string& message, std::optional<std::string> code)
        : std::runtime_error(message), _code(std::move(code)) {}
    const std::optional<std::string>& code() const { return _code; }

private:
    std::optional<std::string> _code;
};

// The local sync state as the controller reads it.
struct SyncLocalView {
    bool enabled = false;
    // Per other device whose state was merged: the milliseconds of its newest state file.
    std::map<std::string, std::int64_t> lastContacts;
    // Devices disconnected by a forgotten entry that is on.
    std::set<std::string> forgotten;
    std::vector<PendingWait> pending;
};

struct SyncDeviceSelf {
    std::string id;
    std::string name;
};

class SyncEngine {
public:
    virtual ~SyncEngine() = default;

    // One sync run. onProgress reports the phases; isCancelled is read at the
    // engine's checkpoints (a stopped run sets the report's stopped flag).
    virtual Task<SyncReport> syncNow(std::function<void(const SyncProgress&)> onProgress,
                                     std::function<bool()> isCancelled) = 0;
    // Never throws.
    virtual Task<SyncNewsCheck> inspectNews() = 0;
    // Withdraws a disconnection another device recorded against this one.
    virtual Task<void> reconnectDevice(std::string deviceId) = 0;
    // Forgets the engine chain built so far (a failed build), so the next use builds it again.
    virtual void invalidate() = 0;

    virtual Task<SyncLocalView> loadLocalState() = 0;
    virtual Task<void> setEnabled(bool enabled) = 0;
    virtual Task<SyncDeviceSelf> deviceIdentity() = 0;
    virtual SyncDeviceKind deviceKind() const { return SyncDeviceKind::computer; }
    // The display form of the awaited files, with the remembered device names.
    virtual Task<std::vector<PendingItem>> describePending(std::vector<PendingWait> waits,
                                                           std::map<std::string, std::string> deviceNames) = 0;

    // The sync grant: whether one is stored, dropping the cached access
    // token, and the sign-in (true when granted; SyncSignInError on its failure).
    virtual Task<bool> isAuthorized() = 0;
    virtual Task<void> forgetToken() = 0;
    virtual Task<bool> authorize() = 0;
    // Returns when the app-data area answers; throws SyncStorageException
    // otherwise (its message names a missing or revoked permission).
    virtual Task<void> checkAccess() = 0;

    // Writes a local backup archive of the library; throws with the reason.
    virtual Task<void> safetyBackup() = 0;
    // The analytics event of a successful switch-on.
    virtual void recordSyncEnabled() = 0;
};

}  // namespace bramet
