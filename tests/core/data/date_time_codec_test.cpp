/*
 * Checks date-times on their way to SQL text and back, mostly with tables of cases. UTC values end
 * in Z, while local ones carry the offset of the zone in TZ, so the tests that expect a certain
 * offset pin a zone before they build the value. Reading also covers looser spellings and texts
 * that must be refused. The last test settles what equality means, and the round trips rely on
 * that.
 */
#include "core/data/database/date_time_codec.hpp"

#include <gtest/gtest.h>

#include "database_test_support.hpp"

namespace bramet {
namespace {

using test::ScopedTimeZone;
using test::utcTime;

constexpr std::int64_t kMarch5At1407 = 1709647629120;  // 2024-03-05T14:07:09.120Z

TEST(DateTimeCodecTest, WritesUtcWithZ) {
    struct Case {
        DateTime value;
        const char* text;
    };
    // Whole milliseconds give three fraction digits, and further microseconds give six: 120 ms
    // plus 456 microseconds is written as .120456. One millisecond before the epoch has to borrow
    // from the previous second, hence 23:59:59.999.
    const Case cases[] = {
        {utcTime(kMarch5At1407), "2024-03-05T14:07:09.120Z"},
        {utcTime(0), "1970-01-01T00:00:00.000Z"},
        {DateTime::utc(DateTime::Microseconds(std::chrono::microseconds(kMarch5At1407 * 1000 + 456))),
         "2024-03-05T14:07:09.120456Z"},
        {utcTime(-1), "1969-12-31T23:59:59.999Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(dateTimeToSql(c.value), c.text) << c.text;
}

TEST(DateTimeCodecTest, WritesLocalTimesWithTheirOffsetInSeveralZones) {
    struct Case {
        const char* zone;
        std::int64_t ms;
        const char* text;
    };
    const Case cases[] = {
        {"Europe/Rome", kMarch5At1407, "2024-03-05T15:07:09.120 +01:00"},
        {"Europe/Rome", 1720188429120, "2024-07-05T16:07:09.120 +02:00"},  // summer time
        {"America/New_York", kMarch5At1407, "2024-03-05T09:07:09.120 -05:00"},
        {"Asia/Kathmandu", kMarch5At1407, "2024-03-05T19:52:09.120 +05:45"},
        {"UTC", kMarch5At1407, "2024-03-05T14:07:09.120 +00:00"},
    };
    for (const auto& c : cases) {
        // Set before the conversion and kept until the text is read back, so both directions run
        // in one zone; the end of the pass restores TZ.
        ScopedTimeZone zone(c.zone);
        auto local = DateTime::fromMillisecondsSinceEpoch(c.ms, false);
        std::string text = dateTimeToSql(local);
        EXPECT_EQ(text, c.text) << c.zone;
        // Round trip: the same instant, as a local time.
        EXPECT_EQ(dateTimeFromSql(text), local) << c.zone;
    }
}

TEST(DateTimeCodecTest, ReadsOffsetsAsLocalAndEverythingElseAsUtc) {
    ScopedTimeZone zone("Asia/Kathmandu");
    struct Case {
        const char* text;
        std::int64_t ms;
        bool utc;
    };
    // No offset here is Kathmandu's own +05:45, so the instant must come from the text: 10:00
    // +02:00 is 08:00 UTC, 7200000 ms below plain 10:00. Plain 10:00 taken as local time would be
    // 04:15 UTC.
    const Case cases[] = {
        {"2024-03-05T10:00:00.000", 1709632800000, true},
        {"2024-03-05T10:00:00.000Z", 1709632800000, true},
        {"2024-03-05 10:00:00", 1709632800000, true},
        {"2024-03-05T10:00", 1709632800000, true},
        {"2024-03-05", 1709596800000, true},
        {"2024-03-05T10:00:00.000 +02:00", 1709625600000, false},
        {"2024-03-05T10:00:00.000+02:00", 1709625600000, false},
        {"2024-03-05T10:00:00.000 +0200", 1709625600000, false},
        {"2024-03-05T10:00:00.000 -02", 1709640000000, false},
        {"2024-03-05T10:00:00.000 -05:30", 1709652600000, false},
        {"2024-03-05T10:00:00.123456Z", 1709632800123, true},
    };
    for (const auto& c : cases) {
        auto value = dateTimeFromSql(c.text);
        EXPECT_EQ(value.millisecondsSinceEpoch(), c.ms) << c.text;
        EXPECT_EQ(value.isUtc(), c.utc) << c.text;
    }
}

TEST(DateTimeCodecTest, RefusesMalformedTexts) {
    // Month 13, 30 February, hour 24 and minute 60 must be refused, not rolled over into the next
    // unit.
    const char* cases[] = {
        "",
        "yesterday",
        "2024-13-05T10:00:00Z",
        "2024-02-30T10:00:00Z",
        "2024-03-05T24:00:00Z",
        "2024-03-05T10:60:00Z",
        "2024-03-05T10:00:00.Z",
        "2024-03-05X10:00:00Z",
        "2024-03-05T10:00:00ZZ",
        "2024-3-5T10:00:00Z",
        "2024-03-05T10:00:00.000 +2:00",
        "2024-03-05T10:00:00 junk",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(tryDateTimeFromSql(text).has_value()) << text;
        EXPECT_THROW(dateTimeFromSql(text), DateTimeFormatError) << text;
    }
}

TEST(DateTimeCodecTest, RefusesLocalOffsetsThatAreNotWholeMinutes) {
    // Amsterdam kept its local mean time (+00:19:32) until 1937.
    ScopedTimeZone zone("Europe/Amsterdam");
    auto old = DateTime::fromMillisecondsSinceEpoch(-2208988800000LL, false);  // 1900-01-01
    try {
        dateTimeToSql(old);
        FAIL() << "expected a refusal";
    } catch (const std::invalid_argument& e) {
        // The expected text holds only where the zone data gives +00:19:32 for 1900.
        EXPECT_EQ(std::string(e.what()), "Cannot be mapped to SQL: Invalid UTC offset 0:19:32.000000");
    }
    // The same instant in UTC has no offset to refuse.
    EXPECT_EQ(dateTimeToSql(old.toUtc()), "1900-01-01T00:00:00.000Z");
}

TEST(DateTimeCodecTest, UtcAndLocalOfOneInstantAreDifferentValues) {
    auto utc = utcTime(kMarch5At1407);
    // Equality also weighs the UTC flag, so this holds even on a host whose zone is UTC.
    EXPECT_NE(utc, utc.toLocal());
    EXPECT_TRUE(utc.isSameInstant(utc.toLocal()));
}

}  // namespace
}  // namespace bramet
