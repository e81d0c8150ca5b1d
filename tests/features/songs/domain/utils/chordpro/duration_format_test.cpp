/*
 * Checks reading a song length from text into seconds and writing seconds back as a clock time.
 */
#include "features/songs/domain/utils/chordpro/duration_format.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(DurationFormat, Parse) {
    struct Case {
        std::optional<std::string_view> in;
        std::optional<int> seconds;
    };
    // Accepted totals run from 1 to 86400 seconds. The first part may exceed 59, as in 999:59,
    // which is 999 * 60 + 59 = 59999, but each later part needs two digits below 60. Blanks are
    // allowed around the text, not inside it.
    const Case cases[] = {
        {"245", 245},         {"4:05", 245},       {"1:02:03", 3723},   {" 3:30 ", 210},
        {"24:00:00", 86400},  {"86400", 86400},    {"999:59", 59999},   {"1:00", 60},
        {"4:5", std::nullopt}, {"4:60", std::nullopt}, {"0", std::nullopt}, {"0:00", std::nullopt},
        {"24:00:01", std::nullopt}, {"86401", std::nullopt}, {"1234567", std::nullopt},
        {"1:2:3:4", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt}, {std::nullopt, std::nullopt},
        {"3:", std::nullopt},  {":30", std::nullopt}, {"-5", std::nullopt}, {"+5", std::nullopt},
        {"1:5:00", std::nullopt}, {"3 :30", std::nullopt}, {"٣", std::nullopt}, {"999999:00", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseDuration(c.in), c.seconds) << (c.in ? std::string(*c.in) : "none");
    }
}

TEST(DurationFormat, Format) {
    struct Case {
        long long seconds;
        const char* text;
    };
    // Negative input shows as zero, and hours appear from 3600 on without wrapping at a day: 90000
    // / 3600 gives 25:00:00.
    const Case cases[] = {
        {0, "0:00"}, {59, "0:59"}, {245, "4:05"}, {3599, "59:59"}, {3600, "1:00:00"},
        {3725, "1:02:05"}, {-5, "0:00"}, {90000, "25:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatDuration(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace bramet
