// The tempo sheet's rules on fake time: steps, halving, the tap pad and the
// beat preview with a recording haptics pulse.

#include "features/viewer/presentation/metronome/bpm_input_state.hpp"

#include <gtest/gtest.h>

#include "features/viewer/presentation/metronome/stepped_timers.hpp"

namespace bramet {
namespace {

using std::chrono::milliseconds;

// The state's clock and its timers run on the same stepped time, and each pulse is recorded with
// its millisecond and accent. The callbacks hold the fixture's address, so a fixture must stay
// where it was built.
struct Fixture {
    test::SteppedTimers timers;
    std::vector<std::pair<long long, bool>> pulses;
    std::unique_ptr<BpmInputState> state;

    explicit Fixture(std::optional<int> given = std::nullopt, std::optional<std::string> signature = std::nullopt) {
        state = std::make_unique<BpmInputState>(
            BpmInputState::Deps{.timers = timers.timers,
                                .now = [this] { return std::chrono::duration_cast<TempoTime>(timers.now); },
                                .pulse = [this](bool accent) { pulses.emplace_back(timers.now.count(), accent); }},
            given, signature);
    }
};

// An empty field steps from 120, and results are held within 30 to 350. Half of 45 is 22.5, which
// is raised to 30; half of 61 is 30.5, which rounds up to 31; twice 200 is 400, which is cut to
// 350.
TEST(BpmInputState, StepsHalvesAndDoubles) {
    const struct {
        const char* name;
        std::string text;
        void (BpmInputState::*action)();
        std::string expected;
    } cases[] = {
        {"plus on empty", "", &BpmInputState::plus, "121"},
        {"minus on empty", "", &BpmInputState::minus, "119"},
        {"plus at the top", "350", &BpmInputState::plus, "350"},
        {"minus at the bottom", "30", &BpmInputState::minus, "30"},
        {"plus past the top", "999", &BpmInputState::plus, "350"},
        {"halve 45", "45", &BpmInputState::halve, "30"},
        {"halve 61", "61", &BpmInputState::halve, "31"},
        {"double 200", "200", &BpmInputState::doubleTempo, "350"},
        {"remove", "120", &BpmInputState::remove, ""},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.state->setText(c.text);
        (f.state.get()->*c.action)();
        EXPECT_EQ(f.state->text(), c.expected) << c.name;
    }
}

TEST(BpmInputState, ApplyAnswersAsTheFieldReads) {
    Fixture f;
    EXPECT_EQ(f.state->applyResult(), 0);  // empty: remove the tempo
    for (std::string bad : {"0", "29", "351", "999"}) {
        f.state->setText(bad);
        EXPECT_FALSE(f.state->applyEnabled()) << bad;
        EXPECT_FALSE(f.state->stepsEnabled()) << bad;
    }
    f.state->setText("9a8");  // letters never stand in the field
    EXPECT_EQ(f.state->text(), "98");
    EXPECT_EQ(f.state->applyResult(), 98);

    // A tempo handed in from outside is shown even when it is below the range, but it cannot be
    // applied.
    Fixture given(25);
    EXPECT_EQ(given.state->text(), "25");
    EXPECT_FALSE(given.state->applyEnabled());
}

TEST(BpmInputState, TapSeriesGiveTheTempo) {
    Fixture f;
    f.state->tap();
    // These gaps average 522 ms, which would be about 115 BPM, so the 117 expected below is not
    // their plain mean.
    for (long long gap : {500, 520, 480, 510, 600}) {
        f.timers.advance(milliseconds(gap));
        f.state->tap();
    }
    EXPECT_EQ(f.state->text(), "117");
    // The first tap counts too, though it closes no gap: one tap and five gaps make six.
    EXPECT_EQ(f.state->lightTaps(), 6);

    Fixture slow;
    slow.state->tap();
    slow.timers.advance(milliseconds(2500));
    slow.state->tap();
    EXPECT_EQ(slow.state->text(), "");  // 24 BPM: nothing written
    // The pad lights for the tap itself, whether or not a tempo comes of it.
    EXPECT_TRUE(slow.state->padLit());
    slow.timers.advance(milliseconds(100));
    EXPECT_FALSE(slow.state->padLit());
}

TEST(BpmInputState, PreviewBeatsTheBarAndStopsOnClose) {
    Fixture f(140, std::string("7/8"));
    f.state->startPreview();
    EXPECT_TRUE(f.state->dotLit());
    f.timers.advance(milliseconds(100));
    EXPECT_FALSE(f.state->dotLit());
    f.timers.advance(milliseconds(2400));
    // 7/8 at 140: 428.6, 428.6 and 642.9 ms, the accent on each bar's first.
    ASSERT_GE(f.pulses.size(), 5u);
    // Beats fall due at 0, 428.6, 857.1 and 1500 ms. The clock moves in whole milliseconds, so a
    // beat is recorded at the first one not before its time: 429, 858, 1500.
    EXPECT_EQ(f.pulses[0], std::make_pair(0LL, true));
    EXPECT_EQ(f.pulses[1], std::make_pair(429LL, false));
    EXPECT_EQ(f.pulses[2], std::make_pair(858LL, false));
    EXPECT_EQ(f.pulses[3], std::make_pair(1500LL, true));
    f.state->close();
    // Closing must leave no timer behind, neither for the next beat nor for the dot.
    EXPECT_EQ(f.timers.pending(), 0u);
    const auto count = f.pulses.size();
    f.timers.advance(milliseconds(5000));
    EXPECT_EQ(f.pulses.size(), count);

    // Emptying the field stops the preview.
    Fixture g(120);
    g.state->startPreview();
    g.state->remove();
    EXPECT_FALSE(g.state->previewRunning());
}

}  // namespace
}  // namespace bramet
