/*
 * Runs a table of inputs through BookletNumber::normalize, where a missing, empty or blank input
 * comes back as no value.
 */
#include "features/collections/domain/booklet_number.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(BookletNumber, NormalizeTrimsCollapsesAndCuts) {
    struct Case {
        std::optional<std::string> in;
        std::optional<std::string> out;
    };
    // The limit counts UTF-16 units: in the last row five digits and the emoji's two units make
    // seven.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"  \t\n ", std::nullopt},
        {"  12   b ", "12 b"},
        {"12\t\u00a0a", "12 a"},
        {"1234567", "123456"},
        {"123456", "123456"},
        {"IV", "IV"},
        {"12345\xF0\x9F\x8E\xB5", "12345"},  // a cut never splits a surrogate pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BookletNumber::normalize(c.in), c.out) << (c.in ? *c.in : "<none>");
    }
}

}  // namespace
}  // namespace bramet
