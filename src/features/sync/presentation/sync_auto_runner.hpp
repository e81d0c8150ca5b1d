#pragma once

// The root routine that drives automatic sync: it keeps one scheduler
// while the sync state is loaded and sync is on (a new one at each
// switch-on, nothing carried over), feeds it the window's lifecycle, the
// network coming and going and the outcome of runs started elsewhere (by
// hand, a pull of the list, the switch-on), writes the lifecycle and
// network events into the event log and publishes the scheduler's status.
// It draws nothing. Everything it needs is handed in, so tests drive it in
// virtual time over a fake engine. Main thread only.

#include <functional>
#include <memory>
#include <optional>

#include "core/domain/date_time.hpp"
#include "core/presentation/root_chain.hpp"
#include "core/providers/subscriptions.hpp"
#include "core/providers/sync_holds.hpp"
#include "core/providers/timer_source.hpp"
#include "features/sync/domain/sync_automation.hpp"
#include "features/sync/domain/sync_scheduler.hpp"
#include "features/sync/presentation/sync_automation_providers.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "features/sync/presentation/sync_ui_state.hpp"

namespace bramet {

// What automation learns from a whole run result: not authorised stops
// it for the permission, a thrown run counts as a storage failure, a run
// that did not happen (cancelled, sync off) teaches nothing.
SyncRoundOutcome syncOutcomeOfResult(const SyncRunResult& result);

class SyncAutoRunner final : public RootRoutine {
public:
    using LifecycleListener = std::function<void(SyncLifecycleState)>;
    using OnlineListener = std::function<void(bool)>;

    struct Deps {
        std::shared_ptr<SyncController> controller;
        // None: the scheduler gets a registry that never holds.
        SyncHolds* holds = nullptr;
        // Fires on every committed change of the synced library tables.
        SyncSubscribe localChanges;
        SyncClock clock;
        SyncAutoStatusNotifier* status = nullptr;
        TimerSource* timers = nullptr;
        // The lifecycle state reported so far (none before the first report)
        // and its changes.
        std::function<std::optional<SyncLifecycleState>()> lifecycleNow;
        std::function<SyncUnsubscribe(LifecycleListener)> listenLifecycle;
        // One online flag per change of the network.
        std::function<SyncUnsubscribe(OnlineListener)> listenConnectivity;
    };

    explicit SyncAutoRunner(Deps deps);
    ~SyncAutoRunner() override;
    SyncAutoRunner(const SyncAutoRunner&) = delete;
    SyncAutoRunner& operator=(const SyncAutoRunner&) = delete;

    // What the lifecycle and the network sources call; public for tests.
    void onLifecycle(SyncLifecycleState state);
    void onConnectivity(bool online);

    // None while sync is off or not loaded.
    const SyncScheduler* scheduler() const { return _scheduler.get(); }
    bool foreground() const { return _foreground; }
    bool online() const { return _online; }

private:
    void onState(const SyncUiState& state);
    void onSwitch(bool loaded, bool enabled);
    void stopScheduler();
    void publish(std::optional<SyncAutoStatus> status);
    void record(const std::function<SyncEvent(const DateTime&)>& make);
    bool inForeground() const;

    Deps _deps;
    std::unique_ptr<SyncScheduler> _scheduler;
    bool _firstSwitch = true;
    bool _online = true;
    bool _foreground = true;
    bool _seenLoaded = false;
    bool _seenEnabled = false;
    std::optional<SyncReport> _seenReport;
    std::optional<DateTime> _seenReportAt;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    SyncUnsubscribe _connectivity;
    SyncUnsubscribe _lifecycle;
    Subscriptions _subscriptions;
    std::unique_ptr<TimerHandle> _firstSwitchTimer;
    // The status waiting to go out after the current step (the latest wins).
    std::unique_ptr<TimerHandle> _publishTimer;
    std::optional<SyncAutoStatus> _toPublish;
};

}  // namespace bramet
