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
#include "features/sync/domain/restore_plans.hpp"
#include "features/sync/domain/sync_report.hpp"
#include "features/sync/domain/sync_restore_step.hpp"
#include "features/sync/domain/sync_version.hpp"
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

// The songs of a restore point for the partial picker, or why they cannot
// be read: exactly one of the two is present.
struct SyncVersionSongs {
    std::optional<SyncRestoreProblem> problem = std::nullopt;
    std::optional<std::vector<RestoreSongChoice>> songs = std::nullopt;
};

// What the sync run inside a restore gave the restorer: its report, or the
// problem (and its diagnostic text) that stops the restore.
struct SyncRestoreRound {
    std::optional<SyncReport> report = std::nullopt;
    SyncRestoreProblem problem = SyncRestoreProblem::notReady;
    std::string detail;
};
using SyncRestoreRoundRunner = std::function<Task<SyncRestoreRound>()>;

// How a restore ended: the file name of the version saved just before the
// library changed, or the restore's problem with its text form (for the
// log) and its detail (the diagnostic text kept in the state).
struct SyncRestoreAttempt {
    std::optional<std::string> beforeName = std::nullopt;
    std::optional<SyncRestoreProblem> problem = std::nullopt;
    std::string text;
    std::string detail;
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

    // Restore points, the device list's changes and the diagnostic report
    // (the backup page's points, the restore flow, the card's device chips).
    // Defaults stand for an engine that offers none of it.

    // The restore points in the cloud, newest first; none when the storage failed.
    virtual Task<std::optional<std::vector<SyncVersion>>> listVersions() {
        return readyTask(std::optional<std::vector<SyncVersion>>());
    }
    // The songs of `version` next to the library now (worked out off the main thread).
    virtual Task<SyncVersionSongs> versionSongs(SyncVersion version) {
        (void)version;
        return readyTask(SyncVersionSongs{.problem = SyncRestoreProblem::notReady});
    }
    // Goes back to `version`, the whole library or only the songs of
    // `onlySongs`. `onStep` hears every step; `runRound` is the sync run the
    // restorer makes before and after writing. A restore's own failure is an
    // attempt with its problem; anything else it throws is unexpected.
    virtual Task<SyncRestoreAttempt> restoreVersion(SyncVersion version,
                                                    std::optional<std::set<std::string>> onlySongs,
                                                    std::function<void(SyncRestoreStep)> onStep,
                                                    SyncRestoreRoundRunner runRound) {
        (void)version, (void)onlySongs, (void)onStep, (void)runRound;
        return readyTask(SyncRestoreAttempt{.problem = SyncRestoreProblem::notReady, .text = "non collegato",
                                            .detail = "non collegato"});
    }
    // Records another device as forgotten in the local state (its name when
    // remembered); nothing of it is deleted here. Throws on failure.
    virtual Task<void> forgetDevice(std::string deviceId, std::optional<std::string> name) {
        (void)deviceId, (void)name;
        throw std::logic_error("scollegamento non disponibile");
    }
    // Renames this device in its identity; gives the name it now has.
    virtual Task<std::string> renameDevice(std::string name) {
        (void)name;
        throw std::logic_error("rinomina non disponibile");
    }
    // The names of the files of the cloud's "state" folder (the listing may
    // come from the engine's cache); throws SyncStorageException.
    virtual Task<std::vector<std::string>> listStateFiles() {
        throw std::logic_error("elenco non disponibile");
    }
};

}  // namespace bramet
