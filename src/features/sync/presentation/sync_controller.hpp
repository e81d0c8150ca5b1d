#pragma once

// The one app-wide holder through which the screens and the automation reach
// the sync engine. It owns the SyncUiState the sync screens draw and lets
// one sync operation run at a time: a run, the switch-on and the
// re-authorization share one in-flight slot, and a caller that asks while
// one is in flight gets that operation's result instead of a second run.
// After each run it folds the engine's report into the state (last good run,
// failing-since time, new restore point, devices, pending files, permission,
// disconnection). Without an engine (none is bound yet in the shipped app)
// sync stays off: the state is loaded and off, and a run answers disabled.
// Main thread only; it only awaits, the engine's work runs elsewhere.

#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/domain/date_time.hpp"
#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"
#include "features/sync/presentation/sync_engine.hpp"
#include "features/sync/presentation/sync_ui_state.hpp"

namespace bramet {

class KeyValueSyncUiMemoryStore;
class SyncHolds;

// How going back to a restore point ended. `beforeName` is the file name of
// the version saved just before the library changed (the screens' undo).
struct SyncRestoreOutcome {
    bool ok = false;
    std::optional<SyncRestoreProblem> problem = std::nullopt;
    std::optional<std::string> beforeName = std::nullopt;

    static SyncRestoreOutcome notReady() { return {.ok = false, .problem = SyncRestoreProblem::notReady}; }
    friend bool operator==(const SyncRestoreOutcome&, const SyncRestoreOutcome&) = default;
};

// The clock the sync screens read "now" from; tests give a fixed one.
using SyncClock = std::function<DateTime()>;

class SyncController : public std::enable_shared_from_this<SyncController> {
public:
    static constexpr const char* kMissingPermissionText =
        "Manca il permesso su Google Drive (forse è stato tolto da «Scollega» nel backup). Il sync resta acceso ma "
        "non fa niente: premi «Concedi di nuovo il permesso».";
    static constexpr const char* kPermissionLostMark = "permesso su Drive mancante o revocato";
    // A device last heard of longer ago than this leaves the device list.
    static constexpr std::int64_t kDeviceListMillis = 90LL * 24 * 3600 * 1000;
    static constexpr std::size_t kEventLogSize = 15;

    struct Services {
        std::shared_ptr<SyncEngine> engine;
        std::shared_ptr<KeyValueSyncUiMemoryStore> memory;
        SyncClock clock;
        std::function<bool()> isForeground;
        // Restore points and the report: the holds a restore takes, and the
        // automation's status the report prints (none while it is off).
        SyncHolds* holds = nullptr;
        std::function<std::optional<SyncAutoStatus>()> autoStatus;
    };

    // Sync always off: no engine is bound.
    SyncController();
    explicit SyncController(Services services);
    ~SyncController();
    SyncController(const SyncController&) = delete;
    SyncController& operator=(const SyncController&) = delete;

    Observable<SyncUiState>& state() { return _state; }
    const SyncUiState& value() const { return _state.get(); }
    // Replaces the state (tests of the screens that read it).
    void replace(SyncUiState next) { _state.set(std::move(next)); }
    // Later updates are dropped: the holder is gone (a factory reset built a new one).
    void detach() { _attached = false; }

    // The first load, memoised: every call returns the same task.
    Task<void> load();
    // A run; none as the reason is a run the user asked for.
    Task<SyncRunResult> syncNow(std::optional<SyncAutoReason> reason = std::nullopt);
    // Waits once for the operation in flight, if any.
    Task<void> waitIdle();
    // The light check for news; outside the slot; never throws.
    Task<SyncNewsCheck> checkForNews();
    void recordEvent(SyncEvent event);

    // Switch-on: permission, safety backup, reconnect, first run, stored flag.
    Task<SyncRunResult> enable();
    Task<SyncRunResult> reauthorize();
    // Asks the operation in flight to stop, waits for it, then stores the flag off. Never throws.
    Task<void> disable();

    // Restore points, devices and the diagnostic report (the backup page,
    // the restore flow and the card's device chips).
    static constexpr const char* kRestoreHoldReason = "ritorno a una versione";
    // Reloads the restore points; a storage failure keeps the list. Never throws.
    Task<void> refreshVersions();
    Task<SyncVersionSongs> versionSongs(SyncVersion version);
    // Under a sync hold: asks a running run to stop, waits for it (the step
    // shows `waiting` meanwhile), then restores in the slot. None as the
    // songs brings back the whole library.
    Task<SyncRestoreOutcome> restoreVersion(SyncVersion version,
                                            std::optional<std::set<std::string>> onlySongs = std::nullopt);
    // Disconnects another device (or takes that back), refreshes the list and
    // starts a run without waiting for it. Never throw.
    Task<void> forgetDevice(std::string deviceId);
    Task<void> undoForgetDevice(std::string deviceId);
    // Blank names and the current name change nothing. Never throws.
    Task<void> renameDevice(std::string name);
    // The plain-text diagnostic report; works offline (its last section
    // says why the cloud's list is missing).
    Task<std::string> clipboardReport();

    // Whether a sync engine is bound; without one the screens offer no sync.
    bool hasEngine() const { return _services.engine != nullptr; }
    // Read by the run at its checkpoints.
    bool stopRequested() const { return _stopRequested; }
    bool inFlight() const { return _inFlight.has_value(); }

    // Serves the factory reset, which deletes the library's sync state: the
    // engine's chain is dropped (built again at its next use) and the state
    // starts over from a new load, as a controller built anew would; the
    // screens keep this holder. Without an engine nothing changes.
    void rebuildAfterReset();

private:
    struct AccessProbe {
        bool revoked = false;
        bool failed = false;
        std::string detail;
    };

    void set(const std::function<void(SyncUiState&)>& update);
    void setActivity(std::optional<SyncActivity> activity);
    void logFailure(const std::string& word, const std::string& error);
    DateTime now() const;

    Task<SyncRunResult> start(std::function<Task<SyncRunResult>()> body);
    Task<SyncRunResult> runSlot(std::function<Task<SyncRunResult>()> body, std::uint64_t id);
    Task<void> doLoad();
    Task<SyncRunResult> doSyncNow(std::optional<SyncAutoReason> reason);
    Task<SyncReport> round(std::optional<SyncAutoReason> reason);
    Task<SyncReport> roundInner(std::optional<SyncAutoReason> reason);
    Task<void> refreshDevices(const SyncReport* report);
    Task<void> refreshPending();
    Task<void> disconnectedBy(const ForgottenEntry& entry, const SyncReport& report);
    Task<bool> hasPermission();
    Task<void> forgetToken();
    Task<AccessProbe> probeAccess();
    Task<SyncRunResult> doEnable();
    Task<SyncRunResult> doReauthorize();
    SyncRunResult enableFailed(const std::string& text, std::optional<bool> permission,
                               std::optional<SyncReport> report = std::nullopt);

    Task<SyncRunResult> restoreInSlot(SyncVersion version, std::optional<std::set<std::string>> onlySongs,
                                      std::shared_ptr<std::optional<SyncRestoreOutcome>> kept);
    Task<SyncRestoreOutcome> restore(SyncVersion version, std::optional<std::set<std::string>> onlySongs);
    Task<SyncRestoreRound> restoreRound();
    Task<bool> writeForgotten(std::function<Task<void>(SyncEngine&)> operation);
    Task<SyncRunResult> writeForgottenInSlot(std::function<Task<void>(SyncEngine&)> operation,
                                             std::shared_ptr<bool> succeeded);
    Task<void> waitForSlot();

    static std::vector<SyncVersion> merged(const SyncVersion& version, const std::vector<SyncVersion>& versions);

    Services _services;
    Observable<SyncUiState> _state;
    std::optional<Task<SyncRunResult>> _inFlight;
    std::uint64_t _operation = 0;
    std::optional<Task<void>> _loading;
    bool _enabledSettled = false;
    bool _stopRequested = false;
    bool _attached = true;
    // Set while a switch-off waits and stores its flag: no new operation enters then.
    bool _disabling = false;
    // Read by callbacks the engine may call after the controller is gone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::map<std::string, SyncDeviceInfo> _deviceNames;
    // The device chips' forget and undo: the last contact of a device
    // forgotten here. The run after the forget drops that device from the
    // contacts, so an undo lists it again from here until its own next state
    // file brings a contact.
    std::map<std::string, std::int64_t> _forgottenContacts;
};

// The first problem of a first run that keeps sync from switching on; file
// downloads that failed do not count (those files come in later runs).
std::optional<std::string> syncFirstRoundProblem(const SyncReport& report);

inline const Provider<SyncController> syncControllerProvider{
    "syncController", [](ProviderScope&) { return std::make_shared<SyncController>(); }};

inline const Provider<SyncClock> syncClockProvider{
    "syncClock", [](ProviderScope&) { return std::make_shared<SyncClock>([] { return DateTime::nowLocal(); }); }};

}  // namespace bramet
