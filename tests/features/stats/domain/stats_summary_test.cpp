// The statistics screen's arithmetic: durations, the month line, the bounds
// of the months and of the 30 days (civil dates, in a DST zone), the hours chart.

#include "features/stats/domain/stats_summary.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/domain/analytics/analytics_service.hpp"

namespace bramet::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// Puts the whole process in Rome time while it lives; tzset makes the C library read TZ again
// after each change.
struct RomeTime {
    RomeTime() {
        setenv("TZ", "Europe/Rome", 1);
        tzset();
    }
    ~RomeTime() {
        unsetenv("TZ");
        tzset();
    }
};

// Reads the fields as wall-clock time in the current zone. With tm_isdst at -1, mktime works out
// summer time itself: 1 April 2026, 0:10 in Rome becomes 22:10 UTC on 31 March.
Clock::time_point localAt(int year, int month, int day, int hour, int minute = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&tm));
}

TEST(StatsSummaryTest, DurationsAndTheMonthLine) {
    // Seconds are dropped, not rounded: 2 h 5 min 59 s stays at 5 min. The hour form starts at
    // exactly 60 minutes.
    const struct {
        std::chrono::microseconds value;
        const char* text;
    } durations[] = {{0s, "0 min"}, {59s, "0 min"}, {45min, "45 min"}, {2h + 5min + 59s, "2 h 5 min"}, {1h, "1 h 0 min"}};
    for (const auto& d : durations) EXPECT_EQ(formatDuration(d.value), d.text);

    using K = MonthComparison::Kind;
    // The subtraction comes before the cut to minutes: 2:10:00 against 2:09:30 is 30 s apart and
    // counts as the same, though the two would print as 10 and 9 minutes. The difference carries
    // no sign; the kind tells its direction.
    const struct {
        const char* name;
        std::chrono::microseconds current, previous;
        K kind;
        const char* difference;
    } months[] = {
        {"nothing last month", 0s, 0s, K::firstMonth, "0 min"},
        {"nothing last month, some now", 3h, 0s, K::firstMonth, "0 min"},
        {"under a minute apart", 2h + 10min, 2h + 9min + 30s, K::same, "0 min"},
        {"less", 1h, 1h + 45min, K::less, "45 min"},
        {"more", 3h + 5min, 1h, K::more, "2 h 5 min"},
    };
    for (const auto& m : months) {
        SCOPED_TRACE(m.name);
        const auto c = compareMonths(m.current, m.previous);
        EXPECT_EQ(c.kind, m.kind);
        EXPECT_EQ(formatDuration(c.difference), m.difference);
    }
}

TEST(StatsSummaryTest, MonthAndRangeBoundsAreCivilDays) {
    // Must come before the table, whose localAt calls already depend on the zone.
    RomeTime zone;
    // The 30 days include today, so the range starts 29 civil days back. Taking off 29 times 24
    // hours would miss: from 1 April 0:10 it lands on 2 March 23:10, and from 20 November 23:50 on
    // 23 October 0:50.
    const struct {
        const char* name;
        Clock::time_point now;
        const char *currentFirst, *previousFirst, *previousLast, *thirtyDaysFrom;
    } cases[] = {
        {"1 January", localAt(2026, 1, 1, 0, 30), "2026-01-01", "2025-12-01", "2025-12-31", "2025-12-03"},
        {"after the spring change", localAt(2026, 4, 1, 0, 10), "2026-04-01", "2026-03-01", "2026-03-31", "2026-03-03"},
        {"late on a day after the autumn change", localAt(2026, 11, 20, 23, 50), "2026-11-01", "2026-10-01",
         "2026-10-31", "2026-10-22"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto b = monthBoundsAt(c.now);
        EXPECT_EQ(localDayOf(b.currentFirst), c.currentFirst);
        EXPECT_EQ(localDayOf(b.previousFirst), c.previousFirst);
        EXPECT_EQ(localDayOf(b.previousLast), c.previousLast);
        EXPECT_EQ(localDayOf(*statsRangeFrom(StatsRange::last30Days, c.now)), c.thirtyDaysFrom);
        // All time has no lower bound, hence an empty optional.
        EXPECT_FALSE(statsRangeFrom(StatsRange::allTime, c.now));
    }
}

TEST(StatsSummaryTest, HoursChartAndBars) {
    // 754 s is 12 min 34 s and counts as 12 whole minutes.
    const auto chart = hourChartOf({{21, 754s}, {22, 45s}});
    EXPECT_EQ(chart.top, 12) << "the top is the largest hour's minutes";
    EXPECT_EQ(chart.minutes[21], 12);
    EXPECT_EQ(chart.minutes[22], 0) << "45 s is a bar 0 high";
    // 24 hours less hour 21; hour 22 is among the zeros.
    EXPECT_EQ(std::count(chart.minutes.begin(), chart.minutes.end(), 0), 23);
    // An empty history still gets a top of 1, never 0.
    EXPECT_EQ(hourChartOf({}).top, 1);
    EXPECT_DOUBLE_EQ(barFraction(30s, 120s), 0.25);
    // A zero whole gives an empty bar instead of a division by zero.
    EXPECT_DOUBLE_EQ(barFraction(30s, 0s), 0.0);
}

}  // namespace
}  // namespace bramet::test
