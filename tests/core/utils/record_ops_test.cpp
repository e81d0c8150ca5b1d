/*
 * Pins the text forms of times, numbers and records, and checks that differing values hash
 * differently. The expected strings are exact, so a change of format shows up here.
 */
#include "core/utils/record_ops.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

using namespace std::chrono_literals;

TEST(RecordOpsTest, TimeText) {
    const TimePoint t(1'709'647'629'120'000us);
    // Three decimals are written when the microseconds end in 000, six otherwise.
    EXPECT_EQ(isoUtcText(t), "2024-03-05T14:07:09.120Z");
    EXPECT_EQ(isoUtcText(t + 5us), "2024-03-05T14:07:09.120005Z");
    // Times before 1970 must round down to the second; rounding towards zero would land on
    // 1970-01-01.
    EXPECT_EQ(isoUtcText(TimePoint(-1ms)), "1969-12-31T23:59:59.999Z");
}

TEST(RecordOpsTest, RealText) {
    EXPECT_EQ(realText(18), "18.0");
    EXPECT_EQ(realText(0.5), "0.5");
    EXPECT_EQ(realText(-2), "-2.0");
    EXPECT_EQ(realText(1e21), "1e+21");
}

TEST(RecordOpsTest, TextFormOfValues) {
    const std::vector<std::optional<int>> list{1, std::nullopt};
    EXPECT_EQ(RecordText("R").field("a", std::string("x")).field("b", list).field("c", true).str(),
              "R(a: x, b: [1, null], c: true)");
    EXPECT_EQ(RecordText("Empty").str(), "Empty()");
}

TEST(RecordOpsTest, HashSeparatesListBoundaries) {
    const std::vector<std::string> ab{"a", "b"};
    const std::vector<std::string> a{"a"};
    EXPECT_NE(HashBuilder().add(ab).add(a).value(), HashBuilder().add(a).add(ab).value());
    // An empty optional must not hash like one holding 0.
    EXPECT_NE(HashBuilder().add(std::optional<int>()).value(), HashBuilder().add(std::optional<int>(0)).value());
}

}  // namespace
}  // namespace bramet
