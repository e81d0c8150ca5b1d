// The scheduler on the app's real holds registry: a hold defers a change
// run until its release, on every path out of the holder; and the
// foreground answer follows the window's lifecycle.

#include "features/sync/presentation/sync_automation_providers.hpp"

#include <gtest/gtest.h>

#include "support/fake_timer_source.hpp"

namespace bramet {
namespace {

// The scheduler is built on plain callbacks the test can watch, with the clock pinned at the epoch
// and a timer source moved by hand, so no real time passes. Only the holds are the app's own
// registry, seen through syncHoldsViewOf().
TEST(SyncAutomationProviders, ARealHoldDefersTheRunUntilItIsReleased) {
    SyncHolds holds;
    test::FakeTimerSource timers;
    std::function<void()> change;
    std::vector<SyncAutoReason> runs;
    std::vector<SyncAutoStatus> published;
    SyncScheduler scheduler({.checkNews = [] { return readyTask(SyncNewsResult::none); },
                             .hasWaits = [] { return false; },
                             .holds = syncHoldsViewOf(holds),
                             .localChanges =
                                 [&](std::function<void()> l) {
                                     // Keeps the scheduler's listener, so that calling change()
                                     // plays a local edit.
                                     change = std::move(l);
                                     return SyncUnsubscribe([&] { change = nullptr; });
                                 },
                             .now = [] { return DateTime::fromMillisecondsSinceEpoch(0); },
                             .publish = [&](const SyncAutoStatus& s) { published.push_back(s); },
                             .runRound =
                                 [&](SyncAutoReason r) {
                                     runs.push_back(r);
                                     return readyTask(SyncRoundOutcome{.ran = true});
                                 },
                             .timers = timers});
    scheduler.start(true, false);
    {
        // The two holds overlap; while both live, the published text is that of the one taken
        // first.
        SyncHold first = holds.hold("editor aperto");
        SyncHold second = holds.hold("import");
        EXPECT_EQ(published.back().held, "editor aperto");
        change();
        // Time passes with both holds in place, and the change must stay pending instead of
        // starting a round.
        timers.advance(std::chrono::milliseconds(500));
        EXPECT_TRUE(runs.empty());
        first.release();
        // Releasing one of two holds only moves the text from "editor aperto" to "import"; the run
        // still waits for the last one.
        EXPECT_EQ(published.back().held, "import");
        EXPECT_TRUE(runs.empty());
        // The second hold goes with its scope.
    }
    // The timers are not advanced again, so dropping the last hold is enough to start the deferred
    // run, and it happens once.
    EXPECT_EQ(runs, std::vector<SyncAutoReason>{SyncAutoReason::localChange});
    EXPECT_FALSE(published.back().held);

    scheduler.stop();
    // A stopped scheduler must no longer follow the registry: taking and dropping a hold leaves
    // the count of published statuses as it was.
    const auto count = published.size();
    { SyncHold later = holds.hold("ripristino"); }
    EXPECT_EQ(published.size(), count);
}

TEST(SyncAutomationProviders, TheForegroundAnswerFollowsTheWindow) {
    ProviderScope scope;
    auto& lifecycle = scope.get(appLifecycleProvider);
    // Fetched once and called again after each window event, so the function has to read the live
    // lifecycle and not a value kept from the first call.
    const auto& isForeground = scope.get(syncIsForegroundProvider);
    EXPECT_TRUE(isForeground());
    lifecycle.focusChanged(false);
    EXPECT_FALSE(isForeground());
    lifecycle.focusChanged(true);
    EXPECT_TRUE(isForeground());
    // Focus was last reported as true, so being iconified alone is enough to leave the foreground.
    lifecycle.iconifiedChanged(true);
    EXPECT_FALSE(isForeground());
    EXPECT_EQ(scope.get(syncAutoStatusProvider).value(), std::nullopt);
}

}  // namespace
}  // namespace bramet
