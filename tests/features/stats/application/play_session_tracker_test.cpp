// The play session on a hand-moved clock: what counts as playing, what is
// stored, with which device, and the order of closing and opening when a
// start comes while the previous session is still being stored.

#include "features/stats/application/play_session_tracker.hpp"

#include "core/providers/app_providers.hpp"
#include "features/stats/application/play_session_repository_provider.hpp"
#include "features/stats/data/play_session_repository.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/settings/data/app_settings_repository.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <stdexcept>

namespace bramet::test {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

// Keeps what it is given, answering at once; fails every write when told.
class RecordingStore : public PlaySessionRepository {
public:
    // The device name is kept beside the session because PlaySession itself carries only the
    // device's uuid.
    struct Kept {
        PlaySession session;
        std::optional<std::string> deviceName;
    };
    std::vector<Kept> kept;
    // Read on each write, so a test can set it at any point before the session is closed.
    bool failing = false;

    // Calls done before it returns, so a tracker whose other collaborators also answer at once
    // finishes its whole close inside stop() or start(). That is why the tests can check the
    // returned task on the very next line. A failure travels inside the Outcome and is not thrown.
    void recordSession(PlaySession session, std::optional<std::string> deviceName,
                       RepositoryDone<std::monostate> done) override {
        if (failing) {
            done(Outcome<std::monostate>(std::make_exception_ptr(std::runtime_error("disk full"))));
            return;
        }
        kept.push_back({std::move(session), std::move(deviceName)});
        done(Outcome<std::monostate>(std::monostate{}));
    }
    // This and the overrides below drop their callback without calling it, so code that waits on
    // one of them would wait forever. They are here to make the class concrete.
    void getAllSessions(RepositoryDone<std::vector<PlaySession>>) override {}
    void getAllDevices(RepositoryDone<std::vector<PlayDevice>>) override {}
    void mergeSessions(std::vector<PlaySession>, std::vector<PlayDevice>, RepositoryDone<std::int64_t>) override {}
    void deleteSessionsBefore(Instant, RepositoryDone<std::int64_t>) override {}
    void countSessions(RepositoryDone<std::int64_t>) override {}
    void getTotalDuration(std::optional<Instant>, std::optional<Instant>, RepositoryDone<std::chrono::seconds>) override {}
    StreamSubscription watchDailyUsage(StreamListener<std::vector<DailyUsage>>) override { return {}; }
    void getUsageByHour(RepositoryDone<std::vector<HourlyUsage>>) override {}
    void getUsageByDevice(RepositoryDone<std::vector<DeviceUsage>>) override {}
    void getTopScores(std::optional<Instant>, RepositoryDone<std::vector<ScoreUsage>>) override {}
};

// Builds a tracker whose clock, ids, tracking check, device and store are the rig's own fields,
// read afresh at each call, so a test steers the tracker by assigning to them. The lambdas hold
// the rig's address, so a Rig must stay where it was built and not be copied or moved.
struct Rig {
    Rig() {
        PlaySessionTracker::Collaborators c;
        c.now = [this] { return now; };
        // Counts up before use, so the first id in a fresh rig is "s1".
        c.newId = [this] { return "s" + std::to_string(++ids); };
        // Two modes: with pending set, each call adds a Completer to checks and returns its
        // unfinished task, which the test ends by hand; otherwise the answer is tracking, ready at
        // once. The mode is chosen when the check is asked, not when the session starts.
        c.trackingEnabled = [this]() -> Task<bool> {
            if (pending) {
                checks.emplace_back();
                return checks.back().task();
            }
            return readyTask(tracking);
        };
        c.device = [this]() -> Task<std::optional<DeviceIdentity>> { return readyTask(device); };
        c.store = [this] { return store; };
        tracker = std::make_unique<PlaySessionTracker>(std::move(c));
    }
    // Two minutes of "v1", with the tracking check answering only when told.
    void twoMinutesWithTheCheckHeld() {
        // Stays set afterwards, so any later check in the same test would be held as well.
        pending = true;
        tracker->start("v1", PlaySource::viewer);
        now += std::chrono::minutes(2);
    }

    // Returns copies of the sessions without their device names; tests that need the names read
    // store->kept directly.
    std::vector<PlaySession> recorded() const {
        std::vector<PlaySession> out;
        for (const auto& k : store->kept) out.push_back(k.session);
        return out;
    }

    // 18,250 days after the clock's epoch, far enough that the case which sets the clock back ten
    // minutes still has a time after the epoch.
    Time now = Time{} + std::chrono::hours(24 * 365 * 50);
    std::shared_ptr<RecordingStore> store = std::make_shared<RecordingStore>();
    std::optional<DeviceIdentity> device;  // none: the lookup found nothing
    int ids = 0;
    bool tracking = true;
    bool pending = false;  // the tracking check answers only when the test says so
    // One entry for each held check, in the order asked; its size also tells a test how many
    // checks were made.
    std::vector<Completer<bool>> checks;
    // Declared last, so it is destroyed first, while the fields its collaborators read still
    // exist.
    std::unique_ptr<PlaySessionTracker> tracker;
};

// Steps at offsets from the start: activity, autoscroll or metronome on/off.
enum class Act { touch, scrollOn, scrollOff, clickOn, clickOff };
// The offset counts from the start of the session and not from the previous step: on at 1 min and
// off at 2 min means one minute of scrolling.
struct Step {
    std::chrono::seconds at;
    Act act;
};

// Silence at the end is cut when it is longer than 20 minutes and nothing was running. A touch at
// 4 min and a stop at 29 min leave 25 idle minutes, so 4 min are kept; a touch at 1 min and a stop
// at 21 min leave exactly 20, so all 21 are kept. Switching autoscroll off counts as activity: off
// at 2 min and a stop at 30 min keeps 2 min. A running autoscroll lifts the idle rule but not the
// ceiling of 90 minutes, so two hours become 5,400 s.
TEST(PlaySessionTrackerTest, WhatCountsAsPlayingAndWhatIsKept) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        // Also counted from the start, in microseconds so that 29.9 s fits exactly; it may be
        // negative for a clock that was set back.
        std::chrono::microseconds stopAt;
        std::optional<std::chrono::microseconds> kept;  // none: dropped
        // Expected marks on the stored session. They tell whether the aid was used at some time,
        // so autoscroll stays true in the case that switches it off again.
        bool autoscroll = false, metronome = false;
    } cases[] = {
        {"29.9 s is too short", {}, 29900ms, std::nullopt},
        {"30 s is kept", {}, 30s, 30s},
        {"idle 25 min ends at the last touch", {{4min, Act::touch}}, 29min, 4min},
        {"idle exactly 20 min still counts", {{1min, Act::touch}}, 21min, 21min},
        {"idle while autoscroll runs counts", {{1s, Act::scrollOn}}, 26min, 26min, true},
        {"idle while the metronome runs counts", {{1s, Act::clickOn}}, 26min, 26min, false, true},
        {"autoscroll stopped: idle rule again", {{1min, Act::scrollOn}, {2min, Act::scrollOff}}, 30min, 2min, true},
        {"two hours with autoscroll: 90 min", {{0s, Act::scrollOn}}, 2h, 5400s, true},
        {"clock set back: nothing", {}, -10min, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const Time start = rig.now;
        rig.tracker->start("v1", PlaySource::viewer);
        for (const auto& step : c.steps) {
            // The clock moves before the call because touch() and the setters take no time
            // argument; the tracker has to ask its clock.
            rig.now = start + step.at;
            switch (step.act) {
                case Act::touch: rig.tracker->touch(); break;
                case Act::scrollOn: rig.tracker->setAutoscrolling(true); break;
                case Act::scrollOff: rig.tracker->setAutoscrolling(false); break;
                case Act::clickOn: rig.tracker->setMetronomeRunning(true); break;
                case Act::clickOff: rig.tracker->setMetronomeRunning(false); break;
            }
        }
        rig.now = start + c.stopAt;
        auto stopped = rig.tracker->stop();
        EXPECT_TRUE(stopped.done());
        // The session is closed whether it was kept or dropped.
        EXPECT_FALSE(rig.tracker->open());
        if (!c.kept) {
            EXPECT_TRUE(rig.recorded().empty());
            continue;
        }
        ASSERT_EQ(rig.recorded().size(), 1u);
        // A copy, since recorded() returns a temporary vector that is gone at the end of this
        // line.
        const PlaySession s = rig.recorded()[0];
        EXPECT_EQ(s.duration, *c.kept);
        EXPECT_EQ(s.usedAutoscroll, c.autoscroll);
        EXPECT_EQ(s.usedMetronome, c.metronome);
        EXPECT_EQ(s.scoreUuid, "v1");
        EXPECT_EQ(s.uuid, "s1");
        EXPECT_EQ(s.source, PlaySource::viewer);
    }
}

// The local fields become an instant in the machine's own zone and the tracker turns that instant
// back into a day and hour, so the expected values do not depend on where the test runs.
TEST(PlaySessionTrackerTest, SessionBelongsToTheLocalDayAndHourOfItsStart) {
    Rig rig;
    std::tm local{};
    local.tm_year = 2025 - 1900;
    // tm counts months from zero, so 2 is March.
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 23;
    local.tm_min = 59;
    // A negative value lets mktime work out whether daylight saving applies on that date.
    local.tm_isdst = -1;
    rig.now = std::chrono::system_clock::from_time_t(std::mktime(&local));
    rig.tracker->start("v1", PlaySource::live, "set-1");
    // The session now runs from 23:59 to 00:59 of the next day, yet it must be filed whole under
    // the 5th at hour 23.
    rig.now += 1h;
    // Without this touch the last hour would be trailing idle time and be cut. The gap before a
    // touch is not cut, so the full hour counts.
    rig.tracker->touch();
    rig.tracker->stop();
    ASSERT_EQ(rig.recorded().size(), 1u);
    const PlaySession s = rig.recorded()[0];
    EXPECT_EQ(s.localDay, "2025-03-05");
    EXPECT_EQ(s.localHour, 23);
    EXPECT_EQ(s.duration, 1h);
    EXPECT_EQ(s.source, PlaySource::live);
    EXPECT_EQ(s.setlistUuid, "set-1");
    // The rig has no device by default, so the session is stored without one.
    EXPECT_FALSE(s.deviceUuid);
}

TEST(PlaySessionTrackerTest, NothingOpenMeansNothingHappens) {
    Rig rig;
    rig.tracker->touch();
    rig.tracker->setAutoscrolling(true);
    EXPECT_FALSE(rig.tracker->open());
    rig.tracker->start("v1", PlaySource::viewer);
    rig.now += 1min;
    rig.tracker->stop();
    // A minute would be long enough to store, so a second stop that still saw a session would show
    // up as a second record.
    rig.now += 1min;
    auto again = rig.tracker->stop();
    EXPECT_TRUE(again.done());
    EXPECT_EQ(rig.recorded().size(), 1u);
    // Activity after the close opens nothing either.
    rig.tracker->setMetronomeRunning(true);
    EXPECT_FALSE(rig.tracker->open());
}

// The five minutes pass the length rule, so the session is missing from the store because of the
// setting alone. Opening does not depend on the setting: "v2" is measured all the same.
TEST(PlaySessionTrackerTest, TrackingOffMeasuresButKeepsNothing) {
    Rig rig;
    rig.tracking = false;
    rig.tracker->start("v1", PlaySource::viewer);
    rig.now += 5min;
    // Starting while "v1" is open closes it first; the check answers at once, so "v2" is already
    // open on the next line.
    rig.tracker->start("v2", PlaySource::viewer);
    ASSERT_TRUE(rig.tracker->open());
    EXPECT_EQ(rig.tracker->open()->versionUuid, "v2");
    EXPECT_EQ(rig.tracker->open()->start, rig.now);
    EXPECT_TRUE(rig.recorded().empty());
}

TEST(PlaySessionTrackerTest, NextSessionOpensOnlyAfterThePreviousIsKept) {
    Rig rig;
    rig.twoMinutesWithTheCheckHeld();
    auto next = rig.tracker->start("v2", PlaySource::viewer);
    // The first session is detached at once: activity now reaches nothing.
    EXPECT_FALSE(rig.tracker->open());
    rig.tracker->touch();
    // A single check after two starts: it is asked when a session closes, not when one opens.
    ASSERT_EQ(rig.checks.size(), 1u);
    EXPECT_FALSE(next.done());
    rig.now += 3s;  // the check takes its time; the new session starts after it
    // Resumes the waiting close inside this call, which then stores "v1" and opens "v2" before
    // returning.
    rig.checks[0].complete(true);
    EXPECT_TRUE(next.done());
    ASSERT_EQ(rig.recorded().size(), 1u);
    EXPECT_EQ(rig.recorded()[0].scoreUuid, "v1");
    // Two minutes and not 2 min 3 s: the end was fixed when the second start was called, before
    // the wait for the check.
    EXPECT_EQ(rig.recorded()[0].duration, 2min);
    ASSERT_TRUE(rig.tracker->open());
    EXPECT_EQ(rig.tracker->open()->versionUuid, "v2");
    EXPECT_EQ(rig.tracker->open()->start, rig.now);
}

// An error from the tracking check must not come out of stop(), whose task ends normally; the
// session is dropped, since nothing said that it may be kept.
TEST(PlaySessionTrackerTest, FailingCheckLosesTheSessionQuietly) {
    Rig rig;
    rig.twoMinutesWithTheCheckHeld();
    auto stopped = rig.tracker->stop();
    rig.checks[0].fail(std::make_exception_ptr(std::runtime_error("settings unreadable")));
    ASSERT_TRUE(stopped.done());
    EXPECT_FALSE(stopped.failed());
    EXPECT_TRUE(rig.recorded().empty());
}

TEST(PlaySessionTrackerTest, CloseStillFinishesAfterTheTrackerIsGone) {
    Rig rig;
    rig.twoMinutesWithTheCheckHeld();
    auto late = rig.tracker->start("v2", PlaySource::viewer);
    // Destroys the tracker while its close is suspended on the check, so whatever runs after the
    // resume must not use the tracker's own members.
    rig.tracker.reset();
    rig.checks[0].complete(true);
    // The task given out earlier still ends normally, so a caller waiting on it is not left
    // hanging. Whether "v1" was stored is not checked here.
    EXPECT_TRUE(late.done());
    EXPECT_FALSE(late.failed());
}

TEST(PlaySessionTrackerTest, TheDeviceGoesWithTheSessionAndAFailingLookupStoresNone) {
    Rig rig;
    rig.device = DeviceIdentity{"dev-1", "Studio"};
    rig.tracker->start("v1", PlaySource::viewer);
    rig.now += 1min;
    rig.tracker->stop();
    // From here the lookup answers with no device. The second session comes out without one, which
    // shows that the device is asked for again and not remembered from the first.
    rig.device.reset();
    rig.tracker->start("v2", PlaySource::viewer);
    rig.now += 1min;
    rig.tracker->stop();
    ASSERT_EQ(rig.store->kept.size(), 2u);
    EXPECT_EQ(rig.store->kept[0].session.deviceUuid, "dev-1");
    EXPECT_EQ(rig.store->kept[0].deviceName, "Studio");
    EXPECT_FALSE(rig.store->kept[1].session.deviceUuid);
    EXPECT_FALSE(rig.store->kept[1].deviceName);
}

// The counterpart of the held check: with each collaborator answering at once, closing "v1" and
// opening "v2" both finish inside the one start() call.
TEST(PlaySessionTrackerTest, SwitchingVersionStoresTheFirstBeforeTheSecondOpens) {
    Rig rig;
    rig.tracker->start("v1", PlaySource::viewer);
    rig.now += 45s;
    auto second = rig.tracker->start("v2", PlaySource::viewer);
    EXPECT_TRUE(second.done());
    ASSERT_EQ(rig.recorded().size(), 1u);
    EXPECT_EQ(rig.recorded()[0].scoreUuid, "v1");
    EXPECT_EQ(rig.recorded()[0].duration, 45s);
    EXPECT_EQ(rig.tracker->open()->versionUuid, "v2");
}

// Tracking is on and a minute is long enough, so the close does reach the store. The error in the
// Outcome is swallowed, and stop() ends as after a successful write.
TEST(PlaySessionTrackerTest, AFailingWriteLosesTheSessionQuietly) {
    Rig rig;
    rig.store->failing = true;
    rig.tracker->start("v1", PlaySource::viewer);
    rig.now += 1min;
    auto stopped = rig.tracker->stop();
    ASSERT_TRUE(stopped.done());
    EXPECT_FALSE(stopped.failed());
    EXPECT_TRUE(rig.store->kept.empty());
}

// Answers at once with usage tracking on; remembers the device identity written.
class TrackingOnSettings : public AppSettingsRepository {
public:
    // Builds the settings from the current fields at each call, so a get after saveDeviceIdentity
    // returns the new identity.
    void get(GetDone done) override {
        AppSettings settings = AppSettings::defaults();
        settings.usageTrackingEnabled = true;
        settings.deviceId = deviceId;
        settings.deviceName = deviceName;
        done(settings, nullptr);
    }
    // Reports success without keeping the settings; just the device identity is remembered.
    void save(AppSettings, Done done) override { done(nullptr); }
    void saveDeviceIdentity(std::string id, std::string name, Done done) override {
        deviceId = id;
        deviceName = name;
        done(nullptr);
    }
    // Empty until saveDeviceIdentity is called, so a value here proves that the tracker made an
    // identity.
    std::optional<std::string> deviceId, deviceName;
};

TEST(PlaySessionTrackerTest, TheAppsTrackerStoresTheLastSessionClosedAsItsScopeGoes) {
    // The song screen closes its session as it goes, which can be while the
    // app's scope is torn down: the close must not reach back into the scope.
    auto clock = std::make_shared<PlaySessionClock>();
    Time now = Time{} + std::chrono::hours(24 * 365 * 50);
    // Reads the local variable through a reference, so moving now below moves the tracker's time.
    clock->now = [&now] { return now; };
    auto store = std::make_shared<RecordingStore>();
    auto settings = std::make_shared<TrackingOnSettings>();
    auto scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{
        playSessionClockProvider.overrideWithValue(clock), appSettingsRepositoryProvider.overrideWithValue(settings),
        playSessionRepositoryProvider.overrideWithValue(store)});
    // Shared ownership: the tracker must outlive the scope that made it, because it is stopped
    // after the scope is gone.
    auto tracker = scope->share(playSessionTrackerProvider);
    tracker->start("v1", PlaySource::viewer);
    now += std::chrono::minutes(3);
    // The order matters: with the scope destroyed before stop(), the tracking check, the device
    // identity and the write must all work from what the tracker already holds.
    scope.reset();
    auto closed = tracker->stop();
    ASSERT_TRUE(closed.done());
    ASSERT_EQ(store->kept.size(), 1u);
    EXPECT_EQ(store->kept[0].session.duration, std::chrono::minutes(3));
    // The device identity was made on the way and goes with the session.
    ASSERT_TRUE(settings->deviceId);
    // Compared with what the settings received, since the test does not choose the identity
    // itself.
    EXPECT_EQ(store->kept[0].session.deviceUuid, settings->deviceId);
    EXPECT_EQ(store->kept[0].deviceName, settings->deviceName);
}

}  // namespace
}  // namespace bramet::test
