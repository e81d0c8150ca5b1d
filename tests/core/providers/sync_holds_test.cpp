/*
 * Tests a registry of open holds. hold() returns a token whose entry stays open until the token is
 * released or destroyed; the registry lists the open reasons from oldest to newest and tells its
 * listeners when a hold opens or closes.
 */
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
    // Two openings, the inner hold dropped at the end of its block, and one release make four; the
    // repeated release adds nothing.
    EXPECT_EQ(changes, 4);

    SyncHold moved = holds.hold("three");
    SyncHold target = std::move(moved);
    moved.release();  // the moved-from hold owns nothing
    EXPECT_TRUE(holds.held());
    target.release();
    EXPECT_FALSE(holds.held());
    c.disconnect();
}

TEST(SyncHolds, TheReasonIsTheOldestOpenHoldsAndReleaseGoesByIdentity) {
    SyncHolds holds;
    EXPECT_EQ(holds.reason(), std::nullopt);
    EXPECT_FALSE(holds.isHeld());
    SyncHold a = holds.hold("A");
    SyncHold b = holds.hold("B");
    EXPECT_EQ(holds.reason(), "A");
    a.release();
    EXPECT_EQ(holds.reason(), "B");
    b.release();
    EXPECT_EQ(holds.reason(), std::nullopt);

    SyncHold first = holds.hold("importazione in corso");
    SyncHold second = holds.hold("importazione in corso");
    SyncHold other = holds.hold("editor aperto");
    EXPECT_EQ(second.reason(), "importazione in corso");
    // Closes this hold's entry alone; closing by text would also end the second one, which has the
    // same reason.
    first.release();
    EXPECT_TRUE(holds.isHeld()) << "the other hold of the same reason stays open";
    EXPECT_EQ(holds.openReasons(), (std::vector<std::string>{"importazione in corso", "editor aperto"}));
    second.release();
    EXPECT_EQ(holds.reason(), "editor aperto");
}

TEST(SyncHolds, ListenersAreCalledFromACopyOfTheList) {
    SyncHolds holds;
    std::vector<std::string> calls;
    // Both ids must exist before the first lambda, which captures them by reference: they are
    // filled in when addListener() returns and read only when a notification runs.
    SyncHolds::ListenerId selfRemoving = 0;
    SyncHolds::ListenerId removedByFirst = 0;
    selfRemoving = holds.addListener([&] {
        calls.push_back("self");
        holds.removeListener(selfRemoving);
        holds.removeListener(removedByFirst);
        holds.addListener([&] { calls.push_back("added"); });
    });
    removedByFirst = holds.addListener([&] { calls.push_back("removed"); });

    SyncHold hold = holds.hold("cancellazione di massa");
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "removed"}))
        << "a listener removed during the pass is still called in it; one added is not";
    calls.clear();
    hold.release();
    hold.release();
    EXPECT_EQ(calls, std::vector<std::string>{"added"}) << "a second release notifies nobody";

    // A listener may take and release holds while being notified.
    int nested = 0;
    holds.addListener([&] {
        // The nested hold and release notify this same listener again, so the counter is what ends
        // the recursion; without it each call would open another hold.
        if (nested++ == 0) holds.hold("reset dei dati").release();
    });
    holds.hold("modalità live").release();
    EXPECT_FALSE(holds.isHeld());
}

}  // namespace
}  // namespace bramet
