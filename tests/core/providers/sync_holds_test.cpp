#include "core/providers/sync_holds.hpp"

#include <gtest/gtest.h>
#include <sigc++/connection.h>

namespace bramet {
namespace {

TEST(SyncHolds, EachHoldIsReleasedOnceAndAtTheLatestWhenDropped) {
    SyncHolds holds;
    int changes = 0;
    sigc::connection c = holds.signalChanged().connect([&] { ++changes; });
    SyncHold first = holds.hold("one");
    {
        SyncHold second = holds.hold("two");
        EXPECT_EQ(holds.openReasons(), (std::vector<std::string>{"one", "two"}));
    }
    EXPECT_EQ(holds.openReasons(), std::vector<std::string>{"one"});
    first.release();
    first.release();
    EXPECT_FALSE(holds.held());
    EXPECT_FALSE(first.open());
    EXPECT_EQ(changes, 4);

    SyncHold moved = holds.hold("three");
    SyncHold target = std::move(moved);
    moved.release();  // the moved-from hold owns nothing
    EXPECT_TRUE(holds.held());
    target.release();
    EXPECT_FALSE(holds.held());
    c.disconnect();
}

}  // namespace
}  // namespace bramet
