#pragma once

// When automatic sync runs while sync is on: shortly after the app opens,
// after a burst of local changes, on a return to the foreground after a
// while, when the network comes back, when a light check finds news, every
// two minutes while content files are awaited, and once more when the app
// leaves the foreground with unsynced changes. Open sync holds defer every
// trigger; failures stretch the light checks; a condition that needs the
// user stops the periodic work until a run succeeds. The scheduler knows
// nothing of the cloud or the database: runs, checks, holds, the clock and
// the change events are handed in, and its delays go through a TimerSource,
// so tests drive it in virtual time. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/domain/date_time.hpp"
#include "core/providers/timer_source.hpp"
#include "core/utils/task.hpp"

namespace bramet {

// Why a run was started; a run started by hand carries none.
enum class SyncAutoReason { opening, foreground, localChange, news, pendingFiles, leaving, libraryPull };

// Why automation stopped its periodic work.
enum class SyncStopCause { permission, formatTooNew, deviceIdCollision, unsupported };

// The answer of a light check. The controller's news check returns this
// very enumeration under its own name, so nothing maps one onto the other.
enum class SyncNewsResult { news, none, failed };
using SyncNewsCheck = SyncNewsResult;

std::string_view syncAutoReasonName(SyncAutoReason reason);
std::string_view syncStopCauseName(SyncStopCause cause);
std::string_view syncNewsResultName(SyncNewsResult result);

// What automation learns from one run.
struct SyncRoundOutcome {
    // False when the run was cancelled or sync was off.
    bool ran = false;
    std::optional<SyncStopCause> stop = std::nullopt;
    // A storage failure that should slow the light checks down.
    bool storageFailed = false;

    friend bool operator==(const SyncRoundOutcome&, const SyncRoundOutcome&) = default;
    // "SyncRoundOutcome(ran: true, stop: null, storageFailed: false)"
    std::string toString() const;
};

// What automation publishes for the diagnostic report.
struct SyncAutoStatus {
    bool foreground = true;
    std::optional<SyncStopCause> stopped = std::nullopt;
    // The reason of the oldest open hold.
    std::optional<std::string> held = std::nullopt;
    // The gap between light checks when it is longer than the first one.
    std::optional<std::chrono::milliseconds> backoff = std::nullopt;

    friend bool operator==(const SyncAutoStatus&, const SyncAutoStatus&) = default;
    // "SyncAutoStatus(foreground: true, stopped: null, held: null, backoff: null)";
    // a backoff reads in seconds ("30 s").
    std::string toString() const;
};

// Unsubscribes a listener; calling it twice does nothing.
using SyncUnsubscribe = std::function<void()>;
// Adds a listener to a source of events and gives back its unsubscriber.
using SyncSubscribe = std::function<SyncUnsubscribe(std::function<void()>)>;

// What the scheduler sees of the sync holds registry: the reason of the
// oldest open hold (none when none is open) and a way to hear every hold
// taken or released.
struct SyncHoldsView {
    std::function<std::optional<std::string>()> oldestReason;
    SyncSubscribe listen;
};

class SyncScheduler {
public:
    static constexpr std::chrono::milliseconds kOpeningDelay{3000};
    static constexpr std::chrono::milliseconds kChangeDebounce{500};
    static constexpr std::chrono::milliseconds kCheckDelays[] = {
        std::chrono::seconds(15), std::chrono::seconds(30), std::chrono::seconds(60), std::chrono::seconds(120),
        std::chrono::seconds(300)};
    static constexpr int kMaxBackoffStep = 4;
    static constexpr std::chrono::milliseconds kWaitsInterval{120000};
    // A resume starts a run only when the last run is older than this.
    static constexpr std::chrono::milliseconds kResumeAfter{30000};

    struct Deps {
        std::function<Task<SyncNewsResult>()> checkNews;
        std::function<bool()> hasWaits;
        // None: a private registry that never holds.
        std::optional<SyncHoldsView> holds = std::nullopt;
        // Fires on every change of the synced library tables.
        SyncSubscribe localChanges;
        std::function<DateTime()> now;
        std::function<void(const SyncAutoStatus&)> publish;
        std::function<Task<SyncRoundOutcome>(SyncAutoReason)> runRound;
        TimerSource& timers;
    };

    explicit SyncScheduler(Deps deps);
    ~SyncScheduler();
    SyncScheduler(const SyncScheduler&) = delete;
    SyncScheduler& operator=(const SyncScheduler&) = delete;

    // Does nothing when already started.
    void start(bool foreground, bool opening);
    // A stopped scheduler can be started again. Publishes nothing.
    void stop();
    void onPaused();
    void onResumed();
    void onConnectivityRestored();
    // The outcome of a run someone else started (by hand, a pull).
    void observeRound(const SyncRoundOutcome& outcome);

    SyncAutoStatus status() const;
    bool started() const { return _started; }
    std::int64_t generation() const { return _generation; }
    bool running() const { return _running; }
    bool checking() const { return _checking; }
    int backoffStep() const { return _backoffStep; }
    std::optional<SyncStopCause> stopCause() const { return _stopCause; }
    std::optional<SyncAutoReason> deferredReason() const { return _deferredReason; }
    bool localPending() const { return _localPending; }

private:
    bool anyHold() const;
    void trigger(SyncAutoReason reason);
    void round(SyncAutoReason reason);
    void finishRound(std::int64_t generation, const SyncRoundOutcome& outcome);
    void apply(const SyncRoundOutcome& outcome);
    void armChange();
    void armCheck();
    void onCheckTimer();
    void check();
    void finishCheck(std::int64_t generation, SyncNewsResult result);
    void armWaits();
    void onWaitsTimer();
    void cancelTimers();
    void onHoldsChanged();
    void onLocalChange();
    void emit();
    // A timer callback that does nothing once the scheduler is gone.
    std::function<void()> guarded(void (SyncScheduler::*step)());

    Deps _deps;
    SyncHoldsView _holds;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    bool _started = false;
    std::int64_t _generation = 0;
    bool _foreground = true;
    bool _running = false;
    bool _checking = false;
    int _backoffStep = 0;
    std::optional<SyncStopCause> _stopCause;
    std::optional<DateTime> _lastRunAt;
    bool _localPending = false;
    std::optional<SyncAutoReason> _deferredReason;

    // The run and the light check under way: one of each at most, as a run
    // or check starts only when none is.
    Task<SyncRoundOutcome> _roundTask;
    Task<SyncNewsResult> _checkTask;

    SyncUnsubscribe _changesSubscription;
    SyncUnsubscribe _holdsSubscription;
    std::unique_ptr<TimerHandle> _openingTimer;
    std::unique_ptr<TimerHandle> _changeTimer;
    std::unique_ptr<TimerHandle> _checkTimer;
    std::unique_ptr<TimerHandle> _waitsTimer;
};

}  // namespace bramet
