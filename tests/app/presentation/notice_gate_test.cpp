/*
 * Pins which router locations make a notice wait, and the length and order of the root chain's
 * factories.
 */
#include "core/presentation/root_chain.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(NoticeShouldWait, OnlyPlayingAndEditingLocationsHoldNotices) {
    // A live setlist and a score hold notices with or without the /wide prefix, and a query string
    // after the score's id changes nothing.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"/setlists/s1/live", true},
        {"/wide/setlists/s1/live", true},
        {"/score/abc", true},
        {"/score/abc/edit", true},
        {"/score/new", true},
        {"/wide/library/score/abc", true},
        {"/", false},
        {"/setlists/s1", false},
        {"/wide/library", false},
        {"/settings", false},
        {"/settings/about", false},
        {"/artist/score/x", false},  // "/score/" further in does not count
        {"/wide/library/stats", false},
        {"/score/abc?from=search", true},
    };
    for (const auto& [location, wait] : cases) {
        EXPECT_EQ(noticeShouldWait(location), wait) << location;
    }
}

TEST(RootChain, FifteenSlotsWithEscapeToPopInTheSecond) {
    auto factories = rootChainFactories();
    EXPECT_EQ(factories.size(), 15u);
    // RootSlot counts from 1 and the factories from 0, hence the minus one; slot 15 is then the
    // last of the 15 entries.
    EXPECT_TRUE(factories[static_cast<int>(RootSlot::desktopEscapeToPop) - 1]);
    EXPECT_EQ(static_cast<int>(RootSlot::wideLayoutWatcher), 15);
}

}  // namespace
}  // namespace bramet
