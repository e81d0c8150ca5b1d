// Instant texts of backup archives: the written forms (ms always, µs when not
// zero, "Z" only for UTC) and every ISO-8601 shape a reader must accept.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "features/backup/domain/backup_instant.hpp"

namespace bramet {
namespace {

using namespace std::chrono;

// Pins the zone to Rome, one hour ahead of UTC in winter and two in summer, so the local texts
// expected below hold on any machine.
class RomeTime : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string, since the pointer from getenv may not survive the setenv that
        // follows.
        if (const char* old = std::getenv("TZ")) _previous = old;
        setenv("TZ", "Europe/Rome", 1);
        // Makes the C library read TZ again; without it local conversions could keep the old zone.
        tzset();
    }
    void TearDown() override {
        // A variable that was not set before is removed again, so later tests in the process see
        // the environment as it was.
        if (_previous) setenv("TZ", _previous->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> _previous;
};

// 2024-03-05T14:07:09Z
constexpr sys_seconds kBase = sys_days{2024y / March / 5} + 14h + 7min + 9s;

DateTime utcAt(microseconds extra) { return DateTime::utc(DateTime::Microseconds(kBase) + extra); }

TEST_F(RomeTime, WritesMillisecondsAlwaysAndMicrosecondsOnlyWhenNotZero) {
    const struct {
        const char* name;
        DateTime value;
        const char* expected;
    } cases[] = {
        {"whole second", utcAt(0us), "2024-03-05T14:07:09.000Z"},
        {"milliseconds", utcAt(120ms), "2024-03-05T14:07:09.120Z"},
        {"microseconds", utcAt(120ms + 7us), "2024-03-05T14:07:09.120007Z"},
        {"local time carries no zone letter", utcAt(120ms).toLocal(), "2024-03-05T15:07:09.120"},
        {"local time in summer", DateTime::local(DateTime::Microseconds(sys_days{2024y / July / 1} + 10h)),
         "2024-07-01T12:00:00.000"},
    };
    // 14:07:09 UTC on 5 March is 15:07:09 in Rome, and 10:00 UTC on 1 July is 12:00. The fraction
    // grows from three to six digits only with the 7 µs: .120 becomes .120007.
    for (const auto& c : cases) EXPECT_EQ(backupInstantText(c.value), c.expected) << c.name;
}

TEST_F(RomeTime, ReadsEveryIsoShape) {
    // Noon UTC is 13:00 in Rome on this day, which is why the texts without a zone below say
    // 13:00.
    const auto noonUtc = DateTime::utc(DateTime::Microseconds(sys_days{2024y / March / 5} + 12h));
    const struct {
        const char* name;
        const char* text;
        DateTime expected;
    } cases[] = {
        {"UTC with ms", "2024-03-05T14:07:09.120Z", utcAt(120ms)},
        {"UTC with µs", "2024-03-05T14:07:09.120007Z", utcAt(120ms + 7us)},
        {"no fraction", "2024-03-05T14:07:09Z", utcAt(0us)},
        {"offset with colon", "2024-03-05T15:07:09.120+01:00", utcAt(120ms)},
        {"offset without colon", "2024-03-05T09:07:09-0500", utcAt(0us)},
        {"offset of hours only", "2024-03-05T16:07:09+02", utcAt(0us)},
        {"blank instead of T", "2024-03-05 14:07:09Z", utcAt(0us)},
        {"no zone is local", "2024-03-05T13:00:00", noonUtc.toLocal()},
        {"date alone is local midnight", "2024-03-05",
         DateTime::local(DateTime::Microseconds(sys_days{2024y / March / 4} + 23h))},
        {"compact date", "20240305T130000", noonUtc.toLocal()},
        {"minutes only", "2024-03-05T13:00", noonUtc.toLocal()},
    };
    // An offset is subtracted to reach UTC: 16:07:09+02 and 09:07:09-0500 both mean 14:07:09Z. A
    // date alone is midnight in Rome, which is 23:00 UTC on the day before.
    for (const auto& c : cases) {
        auto parsed = parseBackupInstant(c.text);
        ASSERT_TRUE(parsed) << c.name;
        EXPECT_EQ(*parsed, c.expected) << c.name << ": " << backupInstantText(*parsed);
    }
}

TEST_F(RomeTime, RefusesTextsThatAreNoInstant) {
    // The whole text has to fit: a "T" with no time, a point with no digits, trailing letters and
    // a one-digit month are refused, and 30 February does not roll over into March.
    for (const char* text : {"", "yesterday", "2024-13-01", "2024-02-30", "2024-03-05T25:00:00", "2024-03-05T",
                             "2024-03-05T14:07:09Zjunk", "2024-03-05T14:07:09.", "12", "2024-3-5"}) {
        EXPECT_FALSE(parseBackupInstant(text)) << text;
    }
}

TEST_F(RomeTime, WrittenTextsReadBackToTheSameValue) {
    // Covers the largest fraction, a single microsecond in local time and a date in 1992 (a
    // billion seconds earlier). The local text has no zone letter, so it reads back to the same
    // value only because the zone stays the same.
    for (auto value : {utcAt(0us), utcAt(999ms + 999us), utcAt(1us).toLocal(), utcAt(-1'000'000'000s)}) {
        auto text = backupInstantText(value);
        auto back = parseBackupInstant(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, value) << text;
    }
}

}  // namespace
}  // namespace bramet
