/*
 * Tests two services that drive the device through replaceable backends: a screen lock kept on
 * while somebody holds it, and metronome beats felt as vibration or as light taps. For the lock, a
 * recorder notes each on or off request, so the tests see transitions and not individual holds.
 * For the beats, the fake backend leaves its first answer open until the test completes it, which
 * makes the time during the probe testable. Timers are faked, so delays pass only when a test
 * advances them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "core/services/metronome_haptics.hpp"
#include "core/services/screen_awake.hpp"
#include "support/fake_timer_source.hpp"
#include "support/log_capture.hpp"

namespace bramet {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Recorder {
    std::vector<bool> calls;
    bool fail = false;
    // The returned function keeps a pointer to this recorder, so the recorder has to outlive each
    // ScreenAwake that uses it. The tests declare it first for that reason.
    ScreenAwake::Toggle toggle() {
        return [this](bool enable) -> Task<> {
            calls.push_back(enable);
            if (fail) throw std::runtime_error("no session bus");
            co_return;
        };
    }
};

// Owners form a set, not a count: holding twice with the same owner adds nothing, so one release
// empties it and the calls are true, false. Only the step from empty to held, or back, reaches the
// platform.
TEST(ScreenAwake, TheLockFollowsTheSetOfOwners) {
    struct Step {
        char action;  // h: hold, r: release
        int owner;
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
        std::vector<bool> calls;
    };
    const std::vector<Case> cases{
        {"two owners", {{'h', 1}, {'h', 2}, {'r', 1}, {'r', 2}}, {true, false}},
        {"one owner held twice, released once", {{'h', 1}, {'h', 1}, {'r', 1}}, {true, false}},
        {"releases that change nothing", {{'r', 1}, {'h', 2}, {'r', 1}, {'r', 2}, {'r', 2}}, {true, false}},
        {"held again after the last release", {{'h', 1}, {'r', 1}, {'h', 2}}, {true, false, true}},
    };
    // Only the addresses serve, as owner identities; the values are never read. The steps use
    // indexes 1 and 2.
    int owners[3];
    for (const auto& c : cases) {
        Recorder recorder;
        ScreenAwake awake(recorder.toggle());
        for (const auto& step : c.steps) {
            if (step.action == 'h') awake.hold(&owners[step.owner]);
            else awake.release(&owners[step.owner]);
        }
        EXPECT_EQ(recorder.calls, c.calls) << c.name;
    }
}

TEST(ScreenAwake, AFailingPlatformCallIsIgnoredSilentlyAndTriedAgainLater) {
    Recorder recorder;
    recorder.fail = true;
    ScreenAwake awake(recorder.toggle());
    test::LogCapture log;
    int owner;
    awake.hold(&owner);
    // The hold counts although the platform call failed. The later release and hold therefore
    // still call the platform, which gives it another try.
    EXPECT_TRUE(awake.isHeld());
    awake.release(&owner);
    awake.hold(&owner);
    EXPECT_THAT(recorder.calls, ElementsAre(true, false, true));
    EXPECT_THAT(log.lines(), IsEmpty());
}

TEST(ScreenAwake, AScreenInTheBackgroundLetsGoUnlessAnotherOwnerHolds) {
    Recorder recorder;
    ScreenAwake awake(recorder.toggle());
    AppLifecycle lifecycle;
    {
        // Constructing this takes the hold, iconifying releases it, coming back takes it again,
        // and the end of the scope releases it for good.
        ScreenAwakeWhileShown song(awake, lifecycle);
        lifecycle.iconifiedChanged(true);
        lifecycle.iconifiedChanged(false);
        EXPECT_THAT(recorder.calls, ElementsAre(true, false, true));

        int import;
        awake.hold(&import);
        // The second owner keeps the set from becoming empty while the screen is away, so neither
        // change reaches the platform.
        lifecycle.iconifiedChanged(true);
        lifecycle.iconifiedChanged(false);
        awake.release(&import);
        EXPECT_THAT(recorder.calls, ElementsAre(true, false, true));  // on throughout
    }
    EXPECT_THAT(recorder.calls, ElementsAre(true, false, true, false));
    EXPECT_FALSE(awake.isHeld());
}

TEST(ScreenAwake, AScreenOutlivingTheLockLetsGoOfNothing) {
    // GTK may release a page after the scope that owned the lock has ended.
    Recorder recorder;
    AppLifecycle lifecycle;
    auto awake = std::make_unique<ScreenAwake>(recorder.toggle());
    auto song = std::make_unique<ScreenAwakeWhileShown>(*awake, lifecycle);
    awake.reset();
    lifecycle.iconifiedChanged(true);
    song.reset();
    // The single true comes from the constructor of song. Neither iconifying nor destroying it
    // afterwards may touch the lock that is gone.
    EXPECT_THAT(recorder.calls, ElementsAre(true));
}

// A vibration service in memory: answers when the test says so.
class FakeVibration final : public VibrationBackend {
public:
    // Returns the completer's task, which stays pending until the test completes it. The counter
    // shows how often the service really asked.
    Task<bool> hasVibrator() override {
        ++questions;
        if (failQuestion) throw std::runtime_error("service gone");
        return vibrator.task();
    }
    Task<bool> hasAmplitudeControl() override { co_return amplitude; }
    Task<> vibrate(int ms, int amp) override {
        // Noted before the possible failure, so pulses counts attempts.
        pulses.push_back({ms, amp});
        if (failVibration) throw std::runtime_error("motor busy");
        co_return;
    }

    Completer<bool> vibrator;
    bool amplitude = true;
    bool failQuestion = false;
    bool failVibration = false;
    int questions = 0;
    std::vector<std::pair<int, int>> pulses;
};

TEST(MetronomeHaptics, OneProbeForConcurrentPrepares_TapsBeforeItEnds_ThenTheBeatTable) {
    auto backend = std::make_shared<FakeVibration>();
    test::FakeTimerSource timers;
    MetronomeHaptics haptics(backend, timers);
    auto first = haptics.prepare();
    auto second = haptics.prepare();
    // The probe is still open here, so the beat falls back to a light tap instead of waiting or
    // being lost.
    haptics.beat(true);
    EXPECT_EQ(haptics.lightTaps(), 1);
    backend->vibrator.complete(true);
    EXPECT_TRUE(first.done());
    EXPECT_TRUE(second.done());
    EXPECT_EQ(backend->questions, 1);
    haptics.beat(true);
    haptics.beat(false);
    // With amplitude control an accented beat, beat(true), gives 38 and 255, a plain one 16 and
    // 110. The second backend has none, and both the lengths and the amplitudes differ: 34 and 12,
    // each with -1.
    EXPECT_THAT(backend->pulses, ElementsAre(std::pair{38, 255}, std::pair{16, 110}));
    EXPECT_TRUE(haptics.prepare().done());
    EXPECT_EQ(backend->questions, 1);

    auto plain = std::make_shared<FakeVibration>();
    plain->amplitude = false;
    MetronomeHaptics fixed(plain, timers);
    fixed.prepare();
    plain->vibrator.complete(true);
    fixed.beat(true);
    fixed.beat(false);
    EXPECT_THAT(plain->pulses, ElementsAre(std::pair{34, -1}, std::pair{12, -1}));
}

TEST(MetronomeHaptics, FailuresFallBackToTheLightTapForTheRestOfTheRun) {
    test::LogCapture log;
    test::FakeTimerSource timers;
    auto broken = std::make_shared<FakeVibration>();
    broken->failQuestion = true;
    MetronomeHaptics unprobed(broken, timers);
    unprobed.prepare();
    // A probe that fails still counts as done, with the result that vibration is unavailable.
    EXPECT_TRUE(unprobed.probed());
    EXPECT_FALSE(unprobed.available());

    auto backend = std::make_shared<FakeVibration>();
    MetronomeHaptics haptics(backend, timers);
    haptics.prepare();
    backend->vibrator.complete(true);
    backend->failVibration = true;
    haptics.beat(true);
    EXPECT_EQ(haptics.lightTaps(), 0);  // the failed beat gets no tap
    backend->failVibration = false;
    haptics.beat(false);
    haptics.beat(true);
    // The motor works again by now, but the one failure switched vibration off for this object:
    // the only pulse is the failed attempt, and the two later beats became the two taps.
    EXPECT_EQ(backend->pulses.size(), 1u);
    EXPECT_EQ(haptics.lightTaps(), 2);
    EXPECT_THAT(log.linesTagged("MetronomeHaptics"),
                ElementsAre("Metronome vibration unavailable, falling back to HapticFeedback: service gone",
                            "Metronome vibration: available=true, amplitude=true",
                            "Metronome vibration failed, falling back to HapticFeedback: motor busy"));
}

TEST(MetronomeHaptics, TheTestPulseOnThisDesktopIsTwoLightTaps280msApart) {
    test::FakeTimerSource timers;
    MetronomeHaptics haptics(std::make_shared<PluginVibrationBackend>(), timers);
    auto pulse = haptics.testPulse();
    EXPECT_EQ(haptics.lightTaps(), 1);
    // One millisecond short of the gap nothing may happen yet; the next step reaches 280 and
    // brings the second tap, which also ends the task.
    timers.advance(std::chrono::milliseconds(279));
    EXPECT_EQ(haptics.lightTaps(), 1);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(haptics.lightTaps(), 2);
    EXPECT_TRUE(pulse.done());
    EXPECT_FALSE(haptics.available());
}

}  // namespace
}  // namespace bramet
