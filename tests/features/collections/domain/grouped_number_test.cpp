/*
 * Compares the digit grouping of groupedNumber across three locales.
 */
#include "features/collections/domain/grouped_number.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(GroupedNumber, FollowsEachLanguagesGrouping) {
    struct Case {
        const char* locale;
        std::int64_t value;
        const char* expected;
    };
    // Spanish leaves four digits ungrouped, so 1500 stays "1500" while 15000 becomes "15.000";
    // Italian already groups at 1500.
    for (const Case& c : {Case{"en", 1500, "1,500"}, Case{"es", 1500, "1500"}, Case{"it", 1500, "1.500"},
                          Case{"es", 15000, "15.000"}, Case{"en", 7, "7"}, Case{"it", 1234567, "1.234.567"}}) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(groupedNumber(c.locale, c.value), c.expected);
    }
}

}  // namespace
}  // namespace bramet
