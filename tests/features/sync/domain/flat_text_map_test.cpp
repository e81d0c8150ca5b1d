// The plans' flat text map against a node-based map over random inserts,
// lookups and erases: erasing shifts probe runs back and moves the last
// entry into the hole, the places where an open-addressing map goes wrong.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>

#include "features/sync/domain/flat_text_map.hpp"

namespace bramet {
namespace {

TEST(FlatTextMap, AgreesWithAHashMapThroughInsertsAndErases) {
    // Few distinct keys, so that runs collide and erases meet them.
    for (const int keys : {7, 40, 3000}) {
        std::mt19937 rng(static_cast<unsigned>(keys));
        FlatTextMap<std::string, int> flat;
        std::unordered_map<std::string, int> plain;
        for (int step = 0; step < 20'000; ++step) {
            const std::string key = "k" + std::to_string(rng() % static_cast<unsigned>(keys));
            const unsigned op = rng() % 4;
            if (op == 0) {
                ASSERT_EQ(flat.erase(key), plain.erase(key) == 1) << key;
            } else if (op == 1) {
                const int v = static_cast<int>(rng() % 1000);
                ASSERT_EQ(flat.insertOrAssign(key, v), plain.insert_or_assign(key, v).second) << key;
            } else {
                const int* found = flat.find(key);
                const auto it = plain.find(key);
                ASSERT_EQ(found != nullptr, it != plain.end()) << key;
                if (found != nullptr) ASSERT_EQ(*found, it->second) << key;
            }
            ASSERT_EQ(flat.size(), plain.size());
        }
        // Every entry is reachable by its key, and nothing else is there.
        for (const auto& [key, value] : flat) ASSERT_EQ(plain.at(key), value);
        for (const auto& [key, value] : plain) ASSERT_NE(flat.find(key), nullptr) << key;
    }
}

TEST(FlatTextMap, KeysDifferingOnlyPastEightBytesOrInLengthAreApart) {
    FlatTextMap<std::string_view, int> map;
    const std::string texts[] = {"", std::string(1, '\0'), std::string(2, '\0'), "abcdefgh", "abcdefghi",
                                 "abcdefghj", "00000000-0000-0000-0000-000000000001", "00000000-0000-0000-0000-000000000002"};
    int n = 0;
    for (const std::string& t : texts) EXPECT_TRUE(map.insertOrAssign(t, n++)) << t;
    n = 0;
    for (const std::string& t : texts) EXPECT_EQ(*map.find(t), n++) << t;
    EXPECT_EQ(map.find("abcdefg"), nullptr);
}

}  // namespace
}  // namespace bramet
