#include "features/songs/domain/utils/reading/tempo_math.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

using std::chrono::milliseconds;

TempoTime ms(long long v) { return std::chrono::duration_cast<TempoTime>(milliseconds(v)); }

TEST(BarBeats, ComeFromTheTimeSignatureOrFourBeats) {
    const struct {
        std::optional<std::string_view> signature;
        std::vector<double> beats;
    } cases[] = {
        {"3/4", {1, 1, 1}},    {"6/8", {1, 1}},       {"7/8", {1, 1, 1.5}}, {"12/8", {1, 1, 1, 1}},
        {std::nullopt, {1, 1, 1, 1}}, {"13/8", {1, 1, 1, 1}}, {"40/4", {1, 1, 1, 1}}, {"15/8", {1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(barBeats(c.signature), c.beats) << c.signature.value_or("none");
}

TEST(BeatLength, InWholeMicroseconds) {
    EXPECT_EQ(beatLength(1.0, 120), ms(500));
    EXPECT_EQ(beatLength(1.5, 140).count(), 642857);
    EXPECT_EQ(beatLength(1.0, 60), ms(1000));
}

TEST(BeatSchedule, LateTimersNeitherAddUpNorBurst) {
    BeatSchedule schedule;
    EXPECT_EQ(schedule.advance(ms(500), ms(0)), ms(500));
    // The timer fired 20 ms late: the next beat keeps the grid.
    EXPECT_EQ(schedule.advance(ms(500), ms(520)), ms(480));
    // A stall of two seconds: one beat from now, not four at once.
    EXPECT_EQ(schedule.advance(ms(500), ms(3000)), ms(500));
    EXPECT_EQ(schedule.due(), ms(3500));
}

TEST(Bpm, LimitsStepsAndHalving) {
    EXPECT_EQ(effectiveBpm(std::nullopt, std::nullopt), 120);
    EXPECT_EQ(effectiveBpm(0, 96), 96);  // a stored 0 counts as absent
    EXPECT_EQ(effectiveBpm(140, 96), 140);
    EXPECT_EQ(halvedBpm(45), 30);
    EXPECT_EQ(halvedBpm(61), 31);
    EXPECT_EQ(doubledBpm(200), 350);
    EXPECT_EQ(clampBpm(999), 350);
    EXPECT_EQ(clampBpm(29), 30);
}

TEST(IslandTapTempo, LastFourTapsWithinFortyToTwoForty) {
    const struct {
        const char* name;
        std::vector<long long> taps;
        std::optional<int> bpm;
    } cases[] = {
        {"single tap", {0}, std::nullopt},
        {"500 ms apart", {0, 500, 1000}, 120},
        {"200 ms apart clamps to 240", {0, 200}, 240},
        {"2 s apart clamps to 40", {0, 2000}, 40},
        {"the fifth tap drops the first", {0, 2000, 2500, 3000, 3500}, 120},
        {"a tap at the same time is ignored", {0, 500, 500}, 120},
    };
    for (const auto& c : cases) {
        IslandTapTempo tempo;
        std::optional<int> last;
        for (auto t : c.taps) {
            if (auto bpm = tempo.tap(ms(t))) last = bpm;
        }
        EXPECT_EQ(last, c.bpm) << c.name;
    }
}

TEST(SheetTapTempo, WeightedSeriesAsTheMusicianTaps) {
    SheetTapTempo tempo;
    long long t = 0;
    std::optional<int> bpm;
    tempo.tap(ms(t));
    for (long long gap : {500, 520, 480, 510, 600}) {
        t += gap;
        bpm = tempo.tap(ms(t)).bpm;
    }
    EXPECT_EQ(bpm, 117);

    SheetTapTempo quick;
    quick.tap(ms(0));
    EXPECT_EQ(quick.tap(ms(100)).result, SheetTapTempo::Result::ignored);
    EXPECT_EQ(quick.tap(ms(500)).bpm, 120);

    // 2.5 s apart is 24 BPM: outside the limits, nothing to write.
    SheetTapTempo slow;
    slow.tap(ms(0));
    EXPECT_EQ(slow.tap(ms(2500)).bpm, std::nullopt);

    // A pause over 3 s starts a new series: the first tap of it gives nothing.
    SheetTapTempo paused;
    paused.tap(ms(0));
    paused.tap(ms(500));
    EXPECT_EQ(paused.tap(ms(4000)).bpm, std::nullopt);
    EXPECT_EQ(paused.size(), 1u);

    // Off the pace of the series: this tap starts a new one.
    SheetTapTempo offPace;
    offPace.tap(ms(0));
    offPace.tap(ms(500));
    offPace.tap(ms(1000));
    EXPECT_EQ(offPace.tap(ms(2000)).bpm, std::nullopt);
    EXPECT_EQ(offPace.size(), 1u);
}

TEST(SteppedSpeed, StaysWithinHalfToThree) {
    EXPECT_DOUBLE_EQ(steppedSpeed(1.0, 0.2), 1.2);
    EXPECT_DOUBLE_EQ(steppedSpeed(0.6, -0.2), 0.5);
    EXPECT_DOUBLE_EQ(steppedSpeed(2.9, 0.2), 3.0);
}

}  // namespace
}  // namespace bramet
