/*
 * Checks the greeting and the "last opened" labels of the home screen, which turn on the local
 * hour and the calendar date. The fixture pins the process to one time zone, since local() and the
 * code under test both read times through it. From an hour comes a period of the day, from a date
 * and a period a fixed greeting index, and from two times a count of calendar days that picks the
 * relative label.
 */
#include "features/library/presentation/home/home_greeting.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>

namespace bramet {
namespace {

// Local times read in a pinned zone: Europe/Rome, with its clock change.
class HomeGreetingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied because setenv may overwrite the memory getenv points to.
        if (const char* tz = std::getenv("TZ")) _saved = tz;
        setenv("TZ", "Europe/Rome", 1);
        // Makes the C library read TZ again; without it the conversions could go on using the
        // earlier zone.
        tzset();
    }
    void TearDown() override {
        if (_saved) {
            setenv("TZ", _saved->c_str(), 1);
        } else {
            // A variable that was not set is removed again, since an empty TZ is not the same as
            // none.
            unsetenv("TZ");
        }
        tzset();
    }
    // Turns a Rome wall clock time into an instant, so it is only right between SetUp and
    // TearDown. Years count from 1900 and months from 0: December 2026 becomes 126 and 11.
    static WallTime local(int year, int month, int day, int hour, int minute) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        // A negative value lets mktime work out whether summer time applies on that date.
        tm.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&tm));
    }

private:
    std::optional<std::string> _saved;
};

TEST_F(HomeGreetingTest, PeriodsChangeOnTheHour) {
    struct Case {
        int hour;
        GreetingPeriod period;
    };
    // First and last hour of each period, so a limit moved by one hour fails: morning runs from 6
    // to 10, midday from 11 to 14.
    const Case cases[] = {{5, GreetingPeriod::deepNight}, {6, GreetingPeriod::morning},  {10, GreetingPeriod::morning},
                          {11, GreetingPeriod::midday},   {14, GreetingPeriod::midday},  {15, GreetingPeriod::afternoon},
                          {17, GreetingPeriod::afternoon}, {18, GreetingPeriod::evening}, {21, GreetingPeriod::evening},
                          {22, GreetingPeriod::night},    {23, GreetingPeriod::night},   {0, GreetingPeriod::deepNight}};
    for (const auto& c : cases) {
        EXPECT_EQ(greetingPeriodOfHour(c.hour), c.period) << c.hour;
    }
    // 10:59 is still morning, 11:00 midday, read in local time.
    EXPECT_EQ(greetingPeriodOfHour(localHourOf(local(2026, 12, 17, 10, 59))), GreetingPeriod::morning);
    EXPECT_EQ(greetingPeriodOfHour(localHourOf(local(2026, 12, 17, 11, 0))), GreetingPeriod::midday);
}

TEST_F(HomeGreetingTest, OneGreetingPerDateAndPeriodFromAFixedGenerator) {
    // Fixed values: the pick must not depend on the platform's library.
    EXPECT_EQ(greetingIndexForDate(LocalDate{2026, 12, 17}, GreetingPeriod::morning), 6);
    EXPECT_EQ(greetingIndexForDate(LocalDate{2026, 12, 17}, GreetingPeriod::midday), 0);
    EXPECT_EQ(greetingIndexForDate(LocalDate{2026, 12, 18}, GreetingPeriod::morning), 9);
    EXPECT_EQ(greetingIndexForDate(LocalDate{2024, 2, 29}, GreetingPeriod::deepNight), 5);
    // Two builds the same morning agree; after midnight the new date counts.
    EXPECT_EQ(greetingIndexForDate(local(2026, 12, 17, 7, 0), GreetingPeriod::morning),
              greetingIndexForDate(local(2026, 12, 17, 10, 30), GreetingPeriod::morning));
    // Same index as for the 18th above: the period is passed in, and only the date is taken from
    // the time.
    EXPECT_EQ(greetingIndexForDate(local(2026, 12, 18, 0, 1), GreetingPeriod::morning), 9);
    std::set<int> seen;
    for (int day = 1; day <= 31; ++day) {
        const int index = greetingIndexForDate(LocalDate{2026, 1, day}, GreetingPeriod::evening);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, kGreetingsPerPeriod);
        seen.insert(index);
    }
    // A month of evenings must bring some variety; a generator stuck on a few values would pass
    // the range checks alone.
    EXPECT_GE(seen.size(), 6u);
    EXPECT_EQ(greetingText("en", GreetingPeriod::morning, 6), "Good morning, playing?");
    EXPECT_EQ(greetingText("es", GreetingPeriod::evening, 0), "Buenas noches");
    EXPECT_EQ(greetingText("it", GreetingPeriod::deepNight, 13), "Il buio non stona");
    // A language without greetings of its own gets the English ones.
    EXPECT_EQ(greetingText("fr", GreetingPeriod::midday, 2), "Play something?");
}

TEST_F(HomeGreetingTest, CalendarDaysCountCivilDatesAcrossTheClockChange) {
    // 29 March 2026: Rome's clocks jump from 02:00 to 03:00; that night is 23 hours.
    EXPECT_EQ(calendarDaysAgo(local(2026, 3, 29, 0, 30), local(2026, 3, 30, 0, 10)), 1);
    // Clocks go back that night, so 24 hours and 55 minutes pass, yet it is one calendar day.
    EXPECT_EQ(calendarDaysAgo(local(2026, 10, 25, 0, 10), local(2026, 10, 26, 0, 5)), 1);
    EXPECT_EQ(calendarDaysAgo(local(2026, 12, 17, 23, 59), local(2026, 12, 18, 0, 1)), 1);
    EXPECT_EQ(calendarDaysAgo(local(2026, 12, 18, 9, 0), local(2026, 12, 17, 9, 0)), -1);
    // A visit dated after now, as when the clock was set back, gives -1 days and is treated as
    // today.
    EXPECT_EQ(resumeRecency(local(2026, 12, 18, 9, 0), local(2026, 12, 17, 9, 0)), ResumeRecency::today);
}

TEST_F(HomeGreetingTest, RelativeLabelsByRecencyAndTheHourOfTheVisit) {
    const WallTime now = local(2026, 12, 17, 12, 0);
    struct Case {
        WallTime time;
        const char* en;
        const char* es;
        const char* it;
    };
    // Within today and yesterday the hour of the visit picks the words. Older visits go by days:
    // the 14th is 3 days back, the 9th is 8 days back and shows day and month, and another year
    // adds the year.
    const Case cases[] = {
        {local(2026, 12, 17, 0, 30), "tonight", "esta noche", "stanotte"},
        {local(2026, 12, 17, 8, 0), "this morning", "esta mañana", "stamattina"},
        {local(2026, 12, 17, 11, 30), "this afternoon", "esta tarde", "oggi pomeriggio"},
        {local(2026, 12, 16, 23, 30), "yesterday night", "anoche", "ieri notte"},
        {local(2026, 12, 16, 19, 0), "yesterday evening", "ayer por la noche", "ieri sera"},
        {local(2026, 12, 14, 9, 0), "3 days ago", "hace 3 días", "3 giorni fa"},
        {local(2026, 12, 9, 9, 0), "09/12", "09/12", "09/12"},
        {local(2025, 3, 5, 9, 0), "05/03/2025", "05/03/2025", "05/03/2025"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.en);
        EXPECT_EQ(resumeRelativeLabel("en", c.time, now), c.en);
        EXPECT_EQ(resumeRelativeLabel("es", c.time, now), c.es);
        EXPECT_EQ(resumeRelativeLabel("it", c.time, now), c.it);
    }
}

}  // namespace
}  // namespace bramet
