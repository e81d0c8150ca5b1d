// The heatmap's scale, levels, week columns, month labels and growth, with
// the weeks checked in a DST zone.

#include "features/stats/domain/play_heatmap_model.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace bramet::test {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Gives the totals to consecutive days from 2026-01-01, with the day padded to two digits. It
// stays within January, so it takes at most 31 totals.
std::vector<DailyUsage> daysOf(std::initializer_list<seconds> totals) {
    std::vector<DailyUsage> out;
    int i = 1;
    for (auto t : totals) out.push_back({"2026-01-" + std::string(i < 10 ? "0" : "") + std::to_string(i++), t});
    return out;
}

// Days under a full minute are ignored, and the four limits must rise strictly. A single day of 12
// minutes therefore gives 12, 13, 14, 15, and after 40 comes 41.
TEST(PlayHeatmapModelTest, ThresholdsFromTheUsersOwnDays) {
    const struct {
        const char* name;
        std::vector<DailyUsage> days;
        HeatmapThresholds expected;
    } cases[] = {
        {"no day with a minute", daysOf({0s, 59s}), {1, 2, 3, 4}},
        {"5, 10, 20, 40 minutes", daysOf({5min, 10min, 20min, 40min}), {10, 20, 40, 41}},
        {"a single day of 12 minutes", daysOf({12min}), {12, 13, 14, 15}},
        {"45 s is no play", daysOf({45s, 12min}), {12, 13, 14, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(heatmapThresholds(c.days), c.expected);
    }
}

// Each threshold is the last minute of its level: 10 is still level 1 and 11 is level 2. Above the
// fourth limit, from 42 on, it is level 5, and zero minutes are level 0.
TEST(PlayHeatmapModelTest, LevelsAndMinutesOfADay) {
    const HeatmapThresholds t{10, 20, 40, 41};
    const struct {
        int minutes;
        int level;
    } cases[] = {{0, 0}, {1, 1}, {10, 1}, {11, 2}, {20, 2}, {40, 3}, {41, 4}, {42, 5}, {500, 5}};
    for (const auto& c : cases) EXPECT_EQ(heatmapLevelOf(c.minutes, t), c.level) << c.minutes;
    // The later entry of a day wins; seconds are cut to whole minutes.
    auto minutes = heatmapMinutesByDay({{"2026-01-01", 59s}, {"2026-01-02", 5min}, {"2026-01-02", 125s}});
    EXPECT_EQ(minutes["2026-01-01"], 0);
    EXPECT_EQ(minutes["2026-01-02"], 2);
}

TEST(PlayHeatmapModelTest, WeeksEndOnSundayAcrossDaylightSavingChanges) {
    setenv("TZ", "Europe/Rome", 1);
    // The C library has to read the changed TZ before local times follow it; the same goes for the
    // unset at the end.
    tzset();
    // Sunday 29 March 2026 has 23 hours in Rome; 25 October 2026 has 25.
    const struct {
        CivilDay today;
        CivilDay weekEnd;
    } cases[] = {
        {2026y / March / 30d, 2026y / April / 5d},
        {2026y / March / 29d, 2026y / March / 29d},
        {2026y / October / 26d, 2026y / November / 1d},
        {2026y / January / 1d, 2026y / January / 4d},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(heatmapWeekEnd(c.today), c.weekEnd);
    }
    const CivilDay end = 2026y / April / 5d;
    // The arguments are weeks back from the newest column and the row from Monday as 0 to Sunday
    // as 6. For (1, 0) that is 5 April less 7 and less 6 days, 23 March.
    EXPECT_EQ(heatmapCellDay(end, 0, 0), 2026y / March / 30d) << "Monday on top";
    EXPECT_EQ(heatmapCellDay(end, 1, 6), 2026y / March / 29d) << "the Sunday of the change";
    EXPECT_EQ(heatmapCellDay(end, 1, 0), 2026y / March / 23d);
    EXPECT_EQ(dayKeyOf(heatmapCellDay(end, 0, 2)), "2026-04-01");
    // The local day of a moment and its noon round trip over the short day.
    EXPECT_EQ(localCivilDay(localNoonOf(2026y / March / 29d)), 2026y / March / 29d);
    unsetenv("TZ");
    tzset();
}

// The label follows the Sunday that ends the week: the week ending 5 January 2025 began in
// December but reads as January.
TEST(PlayHeatmapModelTest, MonthLabelsCarryTheYearOnlyForAnotherYear) {
    const CivilDay today = 2025y / March / 12d;
    const struct {
        CivilDay weekEnd;
        const char* locale;
        std::string expected;
    } cases[] = {
        {2025y / February / 2d, "en", "Feb"},
        {2024y / December / 29d, "en", "Dec '24"},
        {2024y / December / 29d, "it", "dic '24"},
        {2025y / January / 5d, "es", "ene"},
    };
    for (const auto& c : cases) {
        // Checks just the beginning of the label, so a longer abbreviation in the locale data
        // still passes.
        EXPECT_EQ(heatmapMonthLabel(c.weekEnd, today, c.locale).rfind(c.expected, 0), 0u)
            << heatmapMonthLabel(c.weekEnd, today, c.locale);
    }
}

TEST(PlayHeatmapModelTest, GrowsByThreeMonthsAtTheOldestEndUpToSixtyTwo) {
    EXPECT_EQ(heatmapWeekCount(5), 23);
    EXPECT_EQ(heatmapWeekCount(62), 275);
    int months = HeatmapGrowth::kFirstMonths;
    std::vector<int> seen;
    // The limit of 30 rounds ends the test even if the growth never settles.
    for (int i = 0; i < 30; ++i) {
        const int next = heatmapMonthsAfterScroll(months, true, 10);
        if (next == months) break;
        months = next;
        seen.push_back(months);
    }
    EXPECT_EQ(seen.front(), 8);
    EXPECT_EQ(months, 62);
    // From 5 to 62 months in steps of three: 57 / 3 = 19.
    EXPECT_EQ(seen.size(), 19u);
    EXPECT_EQ(heatmapMonthsAfterScroll(5, true, 41), 5) << "not near the oldest end";
    EXPECT_EQ(heatmapMonthsAfterScroll(5, false, 0), 5) << "a strip that cannot scroll";
}

}  // namespace
}  // namespace bramet::test
