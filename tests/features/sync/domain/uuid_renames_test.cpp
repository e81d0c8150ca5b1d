#include "features/sync/domain/uuid_renames.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace bramet {
namespace {

std::vector<std::pair<std::string, std::string>> pairsOf(const UuidRenames& map) {
    return {map.begin(), map.end()};
}

// The pairs walk in UTF-16 order of the old uuids, which differs from byte
// order above U+FFFF: a uuid text from a peer may hold any character.
TEST(UuidRenamesTest, KeepsOldUuidsInUtf16OrderHoweverTheyAreAdded) {
    const std::string beyond = "\xF0\x9F\x8E\xB8";  // U+1F3B8, a surrogate pair in UTF-16
    const std::string high = "\xEF\xBD\xA1";        // U+FF61, above the surrogates
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"B", "1"}, {"a", "2"}, {"b", "3"}, {beyond, "4"}, {high, "5"}};

    UuidRenames byHand;
    for (int k : {3, 0, 4, 2, 1}) byHand[expected[k].first] = expected[k].second;
    EXPECT_EQ(pairsOf(byHand), expected);

    const UuidRenames listed = {{high, "5"}, {"b", "3"}, {beyond, "4"}, {"B", "1"}, {"a", "2"}};
    EXPECT_EQ(pairsOf(listed), expected);
    EXPECT_EQ(listed, byHand);
}

TEST(UuidRenamesTest, FindsOnlyTheOldUuidsItHoldsAndKeepsTheFirstOfARepeatedOne) {
    const UuidRenames map = {{"s2", "s1"}, {"t4", "t3"}, {"s2", "later"}};
    ASSERT_EQ(map.size(), 2u);
    const struct {
        const char* from;
        const char* to;  // nullptr: absent
    } cases[] = {{"s2", "s1"}, {"t4", "t3"}, {"s1", nullptr}, {"t3", nullptr}, {"", nullptr}, {"t", nullptr}};
    for (const auto& c : cases) {
        const auto found = map.find(c.from);
        EXPECT_EQ(map.contains(c.from), c.to != nullptr) << c.from;
        if (c.to == nullptr) {
            EXPECT_EQ(found, map.end()) << c.from;
        } else {
            ASSERT_NE(found, map.end()) << c.from;
            EXPECT_EQ(found->second, c.to) << c.from;
        }
    }
    EXPECT_TRUE(UuidRenames().empty());
    EXPECT_NE(map, UuidRenames({{"s2", "s1"}}));
}

}  // namespace
}  // namespace bramet
