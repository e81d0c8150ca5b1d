#pragma once

// The one app-wide play session: how long a version was on screen for
// playing. The song screen opens a session when a version shows and closes
// it when it goes (or the app leaves the front); the viewer reports the
// musician's activity, autoscroll and the metronome. A closed session counts
// up to the last activity when nobody touched anything for more than 20
// minutes while neither autoscroll nor the metronome ran, at most 90 minutes,
// and is stored only from 30 seconds on and while usage tracking is on.
// Plain C++, main thread only; the store runs its statements on the
// database worker.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/domain/date_time.hpp"
#include "core/domain/play_source.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"
#include "features/stats/domain/play_session.hpp"

namespace bramet {

class PlaySessionRepository;

class PlaySessionTracker {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;
    static constexpr std::chrono::minutes kIdleEnd{20};
    static constexpr std::chrono::seconds kLongest{5400};
    static constexpr std::chrono::seconds kShortestKept{30};

    struct Collaborators {
        WallClock now = [] { return std::chrono::system_clock::now(); };
        std::function<std::string()> newId;  // none: random uuids
        // Whether sessions may be kept (the usage tracking setting); none: yes.
        std::function<Task<bool>()> trackingEnabled;
        // This device, or none when unknown; none: unknown.
        std::function<Task<std::optional<DeviceIdentity>>()> device;
        // Where finished sessions go, read at each close; none or null: nowhere.
        std::function<std::shared_ptr<PlaySessionRepository>()> store;
    };

    // The session in progress.
    struct Open {
        std::string uuid;
        std::string versionUuid;
        PlaySource source = PlaySource::viewer;
        std::optional<std::string> setlistUuid;
        std::chrono::system_clock::time_point start;
        std::chrono::system_clock::time_point lastActivity;
        bool autoscrollUsed = false;
        bool metronomeUsed = false;
        bool autoscrollRunning = false;
        bool metronomeRunning = false;
    };

    explicit PlaySessionTracker(Collaborators collaborators);
    ~PlaySessionTracker();
    PlaySessionTracker(const PlaySessionTracker&) = delete;
    PlaySessionTracker& operator=(const PlaySessionTracker&) = delete;

    // Closes the open session first (waiting while it is kept), then opens
    // one for the version.
    Task<void> start(std::string versionUuid, PlaySource source, std::optional<std::string> setlistUuid = std::nullopt);
    // Closes the open session, if any, keeping it when it counts; never fails.
    Task<void> stop();
    // Activity on the open session; nothing when none is open.
    void touch();
    void setAutoscrolling(bool running);
    void setMetronomeRunning(bool running);

    const std::optional<Open>& open() const { return _shared->open; }

    // How much of a session counts as playing when it closes at `now`.
    static std::chrono::microseconds effectiveDuration(const Open& session, std::chrono::system_clock::time_point now);

private:
    // What a close still writes after the tracker is gone: the waits
    // outlive it when the app ends with a session open.
    struct Shared {
        Collaborators collaborators;
        std::optional<Open> open;
        bool alive = true;
    };
    static Task<void> close(std::shared_ptr<Shared> shared);
    static Task<void> keep(std::shared_ptr<Shared> shared, Open session, std::chrono::microseconds duration);

    std::shared_ptr<Shared> _shared;
};

// The local time sessions are measured in; tests move it by hand.
struct PlaySessionClock {
    PlaySessionTracker::WallClock now = [] { return std::chrono::system_clock::now(); };
};
inline const Provider<PlaySessionClock> playSessionClockProvider{
    "playSessionClock", [](ProviderScope&) { return std::make_shared<PlaySessionClock>(); }};

// The app's tracker: usage tracking read from the stored settings at each
// close, the device from its identity, sessions stored in the play history.
extern const Provider<PlaySessionTracker> playSessionTrackerProvider;

}  // namespace bramet
