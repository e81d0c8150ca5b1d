#include "features/library/presentation/home/home_rules.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(HomeRules, EffectiveSortByCollectionKind) {
    struct Case {
        const char* stored;
        bool numbered, overridden;
        const char* expected;
    };
    const Case cases[] = {
        {"title", true, false, "number"},   // a numbered collection opens by number
        {"artist", true, false, "number"},  // whatever was stored
        {"title", true, true, "title"},     // until the user chose another sort there
        {"number", false, false, "title"},  // elsewhere "number" means nothing
        {"date", false, false, "date"},
        {"artist", false, true, "artist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.numbered ? " numbered" : "") + (c.overridden ? " overridden" : ""));
        EXPECT_EQ(effectiveSortKey(c.stored, c.numbered, c.overridden), c.expected);
    }
}

TEST(HomeRules, TheFirstPageOnlyForTheOrderItIsReadIn) {
    EXPECT_TRUE(firstPageFits("title", true, 0));
    EXPECT_TRUE(firstPageFits("number", true, 0));
    EXPECT_FALSE(firstPageFits("title", false, 0));
    EXPECT_FALSE(firstPageFits("artist", true, 0));
    EXPECT_FALSE(firstPageFits("title", true, 1));
}

TEST(HomeSelection, TogglesInOrderAndSelectAllFillsOrEmpties) {
    HomeSelection s;
    EXPECT_TRUE(s.toggle("b"));
    EXPECT_TRUE(s.toggle("a"));
    EXPECT_EQ(s.ordered(), (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(s.toggle("b"));
    EXPECT_EQ(s.ordered(), (std::vector<std::string>{"a"}));

    const std::vector<std::string> all{"a", "b", "c"};
    EXPECT_FALSE(s.allSelected(all));
    s.selectAll(all);  // some selected: the rest join, in list order
    EXPECT_EQ(s.ordered(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(s.allSelected(all));
    s.selectAll(all);  // exactly all selected: deselect all
    EXPECT_TRUE(s.empty());

    // A row of another list stays, so the selection is not exactly `all`: select, not deselect.
    s.toggle("x");
    s.selectAll(all);
    s.selectAll(all);
    EXPECT_EQ(s.size(), 4u);
    EXPECT_FALSE(s.allSelected({}));
}

}  // namespace
}  // namespace bramet
