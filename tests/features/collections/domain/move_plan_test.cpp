/*
 * Checks that planMove sorts songs by their present collection, so that a move can be undone
 * source by source.
 */
#include "features/collections/domain/move_plan.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(MovePlan, LeavesOutSongsAlreadyThereAndSendsEachBackWhereItWas) {
    // "d" is already in the target, so it is neither moved nor listed for undo.
    const MovePlan plan = planMove({{"a", "home"}, {"b", "choir"}, {"c", "home"}, {"d", "target"}}, "target");
    EXPECT_EQ(plan.moved, (std::set<std::string>{"a", "b", "c"}));
    EXPECT_EQ(plan.undoBySource, (std::map<std::string, std::set<std::string>>{{"home", {"a", "c"}}, {"choir", {"b"}}}));
}

TEST(MovePlan, NothingMovesWhenEverySongIsInTheTarget) {
    EXPECT_TRUE(planMove({{"a", "t"}}, "t").empty());
    EXPECT_TRUE(planMove({}, "t").empty());
}

}  // namespace
}  // namespace bramet
