// The metronome on a fake stopwatch and timers, with a recording click player.

#include "features/viewer/presentation/metronome/metronome_controller.hpp"

#include <gtest/gtest.h>

#include "features/viewer/presentation/metronome/click_player.hpp"
#include "features/viewer/presentation/metronome/stepped_timers.hpp"

namespace bramet {
namespace {

using std::chrono::milliseconds;

// Writes volume changes and clicks into one list, so a test can check their order as well as their
// times. The timers pointer must be set before the first play, which reads the time through it.
struct RecordingClick final : ClickPlayer {
    bool isReady = true;
    std::vector<std::string> calls;
    test::SteppedTimers* timers = nullptr;
    bool ready() const override { return isReady; }
    // Four characters keep two decimals: 0.550000 becomes "0.55".
    void setVolume(double v) override { calls.push_back("volume " + std::to_string(v).substr(0, 4)); }
    void play() override { calls.push_back("play@" + std::to_string(timers->now.count())); }
};

// Holds the tempo within 30 to 350 and the speed within 0.5 to 3.0 by itself, and only counts
// saves. The limits seen in the tests below are therefore kept here, whatever the controller does
// on its side.
struct FakeTempo final : TempoSettings {
    int value = 120;
    double speed = 1.0;
    int saves = 0;
    int bpm() const override { return value; }
    void setBpm(int bpm) override { value = std::clamp(bpm, 30, 350); }
    double speedFactor() const override { return speed; }
    void setSpeedFactor(double f) override { speed = std::clamp(f, 0.5, 3.0); }
    void save() override { ++saves; }
};

// The controller asks for the bar, the active flag and the click player through callbacks, so a
// test can change these fields after it was built. It is declared last and so destroyed first,
// while all it refers to still exists.
struct MetronomeFixture {
    test::SteppedTimers timers;
    RecordingClick click;
    FakeTempo tempo;
    // Each entry is the length of one beat, measured in beats of the tempo: four equal ones here,
    // while 1.5 makes a beat half as long again.
    std::vector<double> bar{1, 1, 1, 1};
    bool active = true;
    std::vector<bool> session;
    std::unique_ptr<MetronomeController> metronome;

    MetronomeFixture() {
        click.timers = &timers;
        metronome = std::make_unique<MetronomeController>(MetronomeController::Inputs{
            .timers = timers.timers,
            .now = [this] { return std::chrono::duration_cast<TempoTime>(timers.now); },
            .tempo = tempo,
            .barBeats = [this] { return bar; },
            .active = [this] { return active; },
            .click = [this] { return &click; },
            .onRunningChanged = [this](bool on) { session.push_back(on); },
        });
    }
};

TEST(MetronomeController, FourFourAtOneTwentyAccentsTheFirstBeat) {
    MetronomeFixture f;
    // Feedback starts out silent, so one step is needed before clicks are heard.
    f.metronome->nextFeedback();
    ASSERT_EQ(f.metronome->feedback(), MetronomeFeedback::sound);
    f.metronome->start();
    // At 120 BPM a beat lasts 500 ms, so 2000 ms reaches the first beat of the second bar, which
    // is accented again.
    f.timers.advance(milliseconds(2000));
    // Volume only when it changes: accent, plain, then accent again at beat 5.
    EXPECT_EQ(f.click.calls, (std::vector<std::string>{"volume 1.00", "play@0", "volume 0.55", "play@500", "play@1000",
                                                      "play@1500", "volume 1.00", "play@2000"}));
    EXPECT_EQ(f.session, std::vector<bool>{true});
}

TEST(MetronomeController, SevenEightAtSixtyAndThePulse) {
    MetronomeFixture f;
    f.tempo.value = 60;
    f.bar = {1, 1, 1.5};
    std::vector<long long> beats;
    // At 60 BPM with this bar the beats fall at 0, 1000, 2000 and 3500 ms. The counter is 1 as
    // soon as the start plays the first beat.
    f.metronome->start();
    EXPECT_TRUE(f.metronome->pulse());
    f.timers.advance(milliseconds(120));
    EXPECT_FALSE(f.metronome->pulse());
    f.timers.advance(milliseconds(1000 - 120));
    EXPECT_EQ(f.metronome->beatCounter(), 2);
    f.timers.advance(milliseconds(1000));
    EXPECT_EQ(f.metronome->beatCounter(), 3);
    f.timers.advance(milliseconds(1499));
    EXPECT_EQ(f.metronome->beatCounter(), 3);  // the long beat lasts 1.5 s
    f.timers.advance(milliseconds(1));
    EXPECT_EQ(f.metronome->beatCounter(), 4);
    // Silent by default: no sound at all.
    EXPECT_TRUE(f.click.calls.empty());
}

TEST(MetronomeController, TempoChangesPlayTheBeatAtOnceAndKeepTheBar) {
    MetronomeFixture f;
    f.metronome->start();
    // The second beat came at 500 ms and the third is not due before 1000, so a count of 3 after
    // the change can only come from the change itself.
    f.timers.advance(milliseconds(600));
    EXPECT_EQ(f.metronome->beatCounter(), 2);
    f.metronome->adjustBpm(1);
    EXPECT_EQ(f.tempo.value, 121);
    EXPECT_EQ(f.metronome->beatCounter(), 3);  // played at once, not reset
    EXPECT_EQ(f.tempo.saves, 1);
    // The limits hold.
    f.tempo.value = 350;
    f.metronome->adjustBpm(1);
    EXPECT_EQ(f.tempo.value, 350);
    f.tempo.value = 30;
    f.metronome->adjustBpm(-1);
    EXPECT_EQ(f.tempo.value, 30);
    // A sheet answer of 0 changes nothing.
    f.metronome->applyBpm(0);
    EXPECT_EQ(f.tempo.value, 30);
}

TEST(MetronomeController, TapTempoStepsAndStop) {
    MetronomeFixture f;
    f.metronome->tapTempo();
    EXPECT_EQ(f.tempo.saves, 0);  // a single tap changes nothing
    f.timers.advance(milliseconds(500));
    f.metronome->tapTempo();
    EXPECT_EQ(f.tempo.value, 120);
    f.timers.advance(milliseconds(200));
    f.metronome->tapTempo();
    // The gaps of 500 and 200 ms average 350, and 60000 / 350 is 171.4, taken as 171.
    EXPECT_EQ(f.tempo.value, 171);  // 350 ms on average

    // Twenty steps of 0.2 would lead from 1.0 to 5.0, so the upper limit is certain to be reached.
    for (int i = 0; i < 20; ++i) f.metronome->adjustSpeed(0.2);
    EXPECT_DOUBLE_EQ(f.tempo.speed, 3.0);
    f.metronome->resetSpeed();
    EXPECT_DOUBLE_EQ(f.tempo.speed, 1.0);
    // Two steps lead from silent through sound and back to silent.
    f.metronome->nextFeedback();
    f.metronome->nextFeedback();
    EXPECT_EQ(f.metronome->feedback(), MetronomeFeedback::silent);

    f.metronome->start();
    f.metronome->stopLivePlayback();
    EXPECT_FALSE(f.metronome->running());
    EXPECT_FALSE(f.metronome->timerPending());
    // No timer of any kind may be left, the one that ends the pulse included.
    EXPECT_EQ(f.timers.pending(), 0u);
    EXPECT_EQ(f.session, (std::vector<bool>{true, false}));
}

TEST(MetronomeController, InactiveViewerNeitherStartsNorTicks) {
    MetronomeFixture f;
    f.active = false;
    f.metronome->start();
    EXPECT_FALSE(f.metronome->running());
    f.active = true;
    f.metronome->start();
    // The viewer goes inactive while a beat is pending. When that beat falls due at 500 ms it is
    // neither counted nor followed by another timer, so the count stays at the 1 from the start.
    f.active = false;
    f.timers.advance(milliseconds(500));
    EXPECT_EQ(f.metronome->beatCounter(), 1);
    EXPECT_FALSE(f.metronome->timerPending());
}

}  // namespace
}  // namespace bramet
