/*
 * Times how long a version is shown for playing and hands finished sessions to the history.
 * `start` and `stop` both go through `close`, which takes the session out of the shared state,
 * works out its duration and passes it to `keep`; `keep` asks for the setting, the device and the
 * store in turn, then waits for the write. In between, `touch` and the two running flags only
 * change the open session. The state sits in a shared block that a pending close holds too, so a
 * write can finish after the tracker is destroyed.
 */
#include "features/stats/application/play_session_tracker.hpp"

#include <ctime>
#include <exception>

#include "core/domain/analytics/analytics_service.hpp"
#include "core/providers/app_providers.hpp"
#include "core/utils/uuid.hpp"
#include "features/stats/application/device_identity_service.hpp"
#include "features/settings/data/app_settings_repository.hpp"
#include "features/stats/data/play_session_repository.hpp"
#include "features/stats/application/play_session_repository_provider.hpp"

namespace bramet {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;

// Turns the store's callback into a task that can be awaited. The lambda carries its own copy of
// the completer, because the answer comes after this function has returned.
Task<void> storeSession(PlaySessionRepository& store, PlaySession session, std::optional<std::string> deviceName) {
    Completer<void> answer;
    store.recordSession(std::move(session), std::move(deviceName), [answer](Outcome<std::monostate> done) mutable {
        if (done.ok()) {
            answer.complete();
        } else {
            answer.fail(done.error());
        }
    });
    return answer.task();
}

// The identity's name and id, or none when it cannot be had.
Task<std::optional<DeviceIdentity>> thisDevice(std::shared_ptr<DeviceIdentityService> identity) {
    if (!identity) co_return std::nullopt;
    try {
        auto ensured = identity->ensure();
        co_return co_await ensured;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

}  // namespace

PlaySessionTracker::PlaySessionTracker(Collaborators collaborators)
    : _shared(std::make_shared<Shared>(Shared{.collaborators = std::move(collaborators)})) {
    auto& c = _shared->collaborators;
    if (!c.now) c.now = [] { return std::chrono::system_clock::now(); };
    if (!c.newId) c.newId = [] { return newUuid(); };
}

// Only marks the state as dead: a close under way still writes its session, while a `start`
// waiting for that close then opens nothing.
PlaySessionTracker::~PlaySessionTracker() { _shared->alive = false; }

Task<void> PlaySessionTracker::start(std::string versionUuid, PlaySource source,
                                     std::optional<std::string> setlistUuid) {
    // Held by the coroutine itself, since `this` may be gone once the wait below is over.
    auto shared = _shared;
    auto closing = close(shared);
    co_await closing;
    // Two starts that overlap both find nothing open after their close: the
    // one that gets here last holds the session.
    if (!shared->alive) co_return;
    // Read after the wait, so the time spent storing the previous session does not count for the
    // new one.
    const auto now = shared->collaborators.now();
    shared->open = Open{.uuid = shared->collaborators.newId(),
                        .versionUuid = std::move(versionUuid),
                        .source = source,
                        .setlistUuid = std::move(setlistUuid),
                        .start = now,
                        .lastActivity = now};
}

Task<void> PlaySessionTracker::stop() { return close(_shared); }

Task<void> PlaySessionTracker::close(std::shared_ptr<Shared> shared) {
    if (!shared->open) co_return;
    // Nothing is open from here on: a second stop or a touch meanwhile finds no session.
    Open session = std::move(*shared->open);
    shared->open.reset();
    // Fixed before `keep` waits for anything, so a slow settings read cannot lengthen the session.
    const auto duration = effectiveDuration(session, shared->collaborators.now());
    // 29.9 seconds are dropped, exactly 30 are kept. A dropped session asks for neither setting
    // nor device.
    if (duration < kShortestKept) co_return;
    auto kept = keep(shared, std::move(session), duration);
    co_await kept;
}

Task<void> PlaySessionTracker::keep(std::shared_ptr<Shared> shared, Open session, microseconds duration) {
    // A statistic is not worth an error: whatever fails, the session is lost quietly.
    try {
        const auto& c = shared->collaborators;
        // Asked before the device, so with tracking off no device lookup is made and no identity
        // is created for it.
        if (c.trackingEnabled) {
            auto check = c.trackingEnabled();
            const bool enabled = co_await check;
            if (!enabled) co_return;
        }
        std::optional<DeviceIdentity> device;
        if (c.device) {
            auto lookup = c.device();
            device = co_await lookup;
        }
        // This local pointer keeps the store alive during the wait below; `storeSession` gets only
        // a reference.
        auto store = c.store ? c.store() : nullptr;
        if (!store) co_return;
        // Day and hour both come from the start: a session from 23:50 to 00:20 belongs whole to
        // the day it began.
        PlaySession record{
            .uuid = session.uuid,
            .scoreUuid = session.versionUuid,
            .deviceUuid = device ? std::optional<std::string>(device->id) : std::nullopt,
            .startedAt = DateTime::local(std::chrono::time_point_cast<microseconds>(session.start)),
            .localDay = localDayOf(session.start),
            .localHour = playLocalHour(session.start),
            .duration = duration,
            .usedAutoscroll = session.autoscrollUsed,
            .usedMetronome = session.metronomeUsed,
            .source = session.source,
            .setlistUuid = session.setlistUuid,
        };
        auto stored = storeSession(*store, std::move(record),
                                   device ? std::optional<std::string>(device->name) : std::nullopt);
        co_await stored;
    } catch (...) {
    }
}

void PlaySessionTracker::touch() {
    if (auto& open = _shared->open) open->lastActivity = _shared->collaborators.now();
}

void PlaySessionTracker::setAutoscrolling(bool running) {
    auto& open = _shared->open;
    if (!open) return;
    open->autoscrollRunning = running;
    open->autoscrollUsed = open->autoscrollUsed || running;
    // Stopping counts as activity too. If autoscroll runs untouched for 25 minutes and the session
    // closes 5 minutes after it stops, the idle gap is 5 minutes, not 30, and the whole time
    // counts.
    open->lastActivity = _shared->collaborators.now();
}

void PlaySessionTracker::setMetronomeRunning(bool running) {
    auto& open = _shared->open;
    if (!open) return;
    open->metronomeRunning = running;
    // Stays true once set, unlike the running flag: the record tells whether the metronome ran at
    // all.
    open->metronomeUsed = open->metronomeUsed || running;
    open->lastActivity = _shared->collaborators.now();
}

// Start 10:00, last activity 10:05, close 10:30: the gap of 25 minutes exceeds 20, so 5 minutes
// count. Closed at 10:25 the gap is exactly 20, and all 25 minutes count.
microseconds PlaySessionTracker::effectiveDuration(const Open& session, std::chrono::system_clock::time_point now) {
    auto end = now;
    // While autoscroll or the metronome runs, the musician is playing even
    // without touching anything.
    if (!session.autoscrollRunning && !session.metronomeRunning && now - session.lastActivity > kIdleEnd) {
        end = session.lastActivity;
    }
    const auto duration = duration_cast<microseconds>(end - session.start);
    // The wall clock can be set back during a session, which would make the difference negative.
    if (duration < microseconds::zero()) return microseconds::zero();
    if (duration > kLongest) return duration_cast<microseconds>(kLongest);
    return duration;
}

const Provider<PlaySessionTracker> playSessionTrackerProvider{
    "playSessionTracker", [](ProviderScope& scope) {
        PlaySessionTracker::Collaborators collaborators;
        collaborators.now = [clock = scope.share(playSessionClockProvider)] { return clock->now(); };
        // Taken now, not at each close: the last session closes as the song
        // screen goes, which may be while the scope itself is torn down.
        std::shared_ptr<AppSettingsRepository> settings;
        try {
            settings = scope.share(appSettingsRepositoryProvider);
        } catch (const ProviderError&) {
        }
        // Read at each close: the setting can change while the app runs.
        collaborators.trackingEnabled = [settings]() -> Task<bool> {
            Completer<bool> answer;
            // Without a settings store nobody can have agreed to tracking, so the answer is no and
            // `keep` stores nothing.
            if (!settings) {
                answer.complete(false);
                return answer.task();
            }
            settings->get([answer](std::optional<AppSettings> read, std::exception_ptr error) mutable {
                // A failed read or a missing row also counts as tracking off.
                answer.complete(!error && read && read->usageTrackingEnabled);
            });
            return answer.task();
        };
        auto identity = scope.share(deviceIdentityServiceProvider);
        // A failing lookup stores the session without a device.
        collaborators.device = [identity] { return thisDevice(identity); };
        std::shared_ptr<PlaySessionRepository> store;
        try {
            store = scope.share(playSessionRepositoryProvider);
        } catch (const std::exception&) {
            // A scope without a library database keeps no history.
        }
        // May hand out null, which makes `keep` end without storing.
        collaborators.store = [store] { return store; };
        return std::make_shared<PlaySessionTracker>(std::move(collaborators));
    }};

}  // namespace bramet
