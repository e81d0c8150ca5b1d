// Time texts of sync and statistics files: the UTC form written, and the
// ISO-8601 forms read from other devices.

#include <gtest/gtest.h>

#include "features/sync/domain/sync_time_text.hpp"
#include "zone_for_test.hpp"

namespace bramet {
namespace {

// Checks the conversion between instants and ISO texts in both directions, mostly by comparing
// microseconds since the epoch. Expected values start from utcMicros or a known second, pass
// through isoOf or parseIsoDateTime, and are compared as text or as a number. The tests create a
// ZoneForTest first, because zoneless texts and civil fields depend on the local zone: one hour
// ahead of UTC in winter, two in summer.
DateTime utcMicros(std::int64_t micros) { return DateTime::utc(DateTime::Microseconds(std::chrono::microseconds(micros))); }

constexpr std::int64_t k2024_03_05_140709 = 1709647629;  // 2024-03-05T14:07:09Z in seconds

TEST(SyncTimeTextTest, WritesUtcWithMillisecondsAndMicrosecondsOnlyWhenSet) {
    const ZoneForTest zone;
    struct Case {
        DateTime time;
        const char* text;
    };
    // A fraction of whole milliseconds is written with three digits, so 120,000 µs gives .120,
    // while 120,450 µs needs all six. One microsecond before the epoch must borrow from the second
    // and land in 1969, and the year 10000 takes a sign and six digits.
    const std::vector<Case> cases = {
        {utcMicros(k2024_03_05_140709 * 1'000'000 + 120'000), "2024-03-05T14:07:09.120Z"},
        {DateTime::local(utcMicros(k2024_03_05_140709 * 1'000'000).instant()), "2024-03-05T14:07:09.000Z"},
        {utcMicros(k2024_03_05_140709 * 1'000'000 + 120'450), "2024-03-05T14:07:09.120450Z"},
        {utcMicros(-1), "1969-12-31T23:59:59.999999Z"},
        {utcMicros(0), "1970-01-01T00:00:00.000Z"},
        {utcMicros(253402300800LL * 1'000'000), "+010000-01-01T00:00:00.000Z"},
    };
    for (const Case& c : cases) EXPECT_EQ(isoOf(c.time), c.text);
    EXPECT_EQ(isoOf(std::optional<DateTime>()), std::nullopt);
}

TEST(SyncTimeTextTest, ReadsIsoTextsAsUtcAndZonelessOnesAsLocalTime) {
    const ZoneForTest zone;
    const std::int64_t base = k2024_03_05_140709 * 1'000'000;
    struct Case {
        const char* text;
        std::optional<std::int64_t> micros;
    };
    // A seventh fraction digit is cut, not rounded: .1204509 stays at 120,450 µs. Missing parts
    // count as zero, so 14Z lies 7 × 60 + 9 = 429 seconds before the base. A bare date means local
    // midnight, hence the extra 3600 seconds taken off. Impossible dates and times are refused,
    // not rolled over into the next day or hour.
    const std::vector<Case> cases = {
        {"2024-03-05T14:07:09.120Z", base + 120'000},
        {"2024-03-05T14:07:09.120450Z", base + 120'450},
        {"2024-03-05T14:07:09.1204509Z", base + 120'450},
        {"2024-03-05 14:07:09,5z", base + 500'000},
        {"2024-03-05T15:07:09+01:00", base},
        {"2024-03-05T15:07:09 +0100", base},
        {"2024-03-05T09:07:09-05", base},
        {"20240305T140709Z", base},
        {"2024-03-05T14:07Z", base - 9'000'000},
        {"2024-03-05T14Z", base - 429'000'000},
        // Local time: CET is an hour ahead of UTC in March.
        {"2024-03-05T15:07:09", base},
        {"2024-03-05", (k2024_03_05_140709 - 14 * 3600 - 7 * 60 - 9 - 3600) * 1'000'000},
        // Summer time: two hours ahead.
        {"2024-07-01T12:00:00", 1719828000LL * 1'000'000},
        {"+002024-03-05T14:07:09Z", base},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
        {"2024-02-30T10:00:00Z", std::nullopt},
        {"2024-13-01T10:00:00Z", std::nullopt},
        {"2024-03-05T24:00:00Z", std::nullopt},
        {"2024-03-05T14:60:00Z", std::nullopt},
        {"2024-03-05T14:07:09.Z", std::nullopt},
        {"2024-03-05T14:07:09Zjunk", std::nullopt},
        {"2024-03-05Z", std::nullopt},
        {"24-03-05", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto t = parseIsoDateTime(c.text);
        if (!c.micros) {
            EXPECT_EQ(t, std::nullopt) << c.text;
            continue;
        }
        ASSERT_TRUE(t.has_value()) << c.text;
        // Texts read as local time also come back as UTC values.
        EXPECT_TRUE(t->isUtc()) << c.text;
        EXPECT_EQ(t->microsecondsSinceEpoch(), *c.micros) << c.text;
    }
    EXPECT_EQ(readIsoDate(JsonValue(5)), std::nullopt);
    EXPECT_EQ(readIsoDate(JsonValue()), std::nullopt);
    EXPECT_EQ(readIsoDate(JsonValue("2024-03-05T14:07:09Z"))->microsecondsSinceEpoch(), base);
}

TEST(SyncTimeTextTest, WrittenTextsReadBackToTheSameInstant) {
    const ZoneForTest zone;
    // The last two values are the first instant of year 1 and the last microsecond of year 9999,
    // just before the signed year form begins.
    for (std::int64_t micros : {0LL, 1LL, -1LL, 1709647629120450LL, -62135596800000000LL, 253402300799999999LL}) {
        const auto back = parseIsoDateTime(isoOf(utcMicros(micros)));
        ASSERT_TRUE(back.has_value()) << micros;
        EXPECT_EQ(back->microsecondsSinceEpoch(), micros);
    }
}

TEST(SyncTimeTextTest, LocalFieldsAcrossDaylightSavingChanges) {
    const ZoneForTest zone;
    // 02:30 on 29 March 2026 does not exist; 02:30 on 25 October exists twice.
    const DateTime skipped = localDateTimeOf(CivilFields{2026, 3, 29, 2, 30, 0});
    // Only a difference is required here; which existing time replaces the skipped one is left
    // open.
    EXPECT_NE(civilFieldsOf(skipped), (CivilFields{2026, 3, 29, 2, 30, 0}));
    const DateTime repeated = localDateTimeOf(CivilFields{2026, 10, 25, 2, 30, 0});
    EXPECT_EQ(civilFieldsOf(repeated), (CivilFields{2026, 10, 25, 2, 30, 0}));
    // The earlier of the two is taken, still in summer time: 02:30 less two hours is 00:30 UTC.
    // The later one would give 01:30.
    EXPECT_EQ(isoOf(repeated), "2026-10-25T00:30:00.000Z");
    EXPECT_FALSE(repeated.isUtc());
    // The lost hour leaves 743 hours between these dates, which whole 24-hour days would count as
    // 30.
    EXPECT_EQ(calendarDaysBetween(CivilFields{2026, 3, 1}, CivilFields{2026, 4, 1}), 31);
    EXPECT_EQ(calendarDaysBetween(CivilFields{2026, 4, 1}, CivilFields{2026, 3, 1}), -31);
}

}  // namespace
}  // namespace bramet
