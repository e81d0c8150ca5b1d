// The shared automation values: the status holder wakes listeners only on
// a real change, the foreground answer before any lifecycle report, and
// which connection lists count as online.

#include "features/sync/domain/sync_automation.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// Exercises the values that automatic sync shares, with no widgets or platform calls involved. The
// notifier test is one running sequence: each step relies on the stored value and the heard list
// left by the step before, so its updates can't be reordered. The two other tests feed plain
// functions a table of inputs and compare the answers.
TEST(SyncAutoStatusNotifier, WakesListenersOnlyWhenTheStatusChanges) {
    SyncAutoStatusNotifier notifier;
    EXPECT_FALSE(notifier.value());
    std::vector<std::optional<SyncAutoStatus>> heard;
    auto unsubscribe = notifier.listen([&](const std::optional<SyncAutoStatus>& s) { heard.push_back(s); });

    const SyncAutoStatus held{.foreground = true, .held = "editor aperto"};
    notifier.update(held);
    notifier.update(SyncAutoStatus{.foreground = true, .held = "editor aperto"});  // equal: nobody woken
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(notifier.value(), held);

    // Clearing the status is a change too, so the list grows from 1 to 2 and ends with an empty
    // value. The second clear finds an equal value and adds nothing.
    notifier.update(std::nullopt);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FALSE(heard.back());
    notifier.update(std::nullopt);
    EXPECT_EQ(heard.size(), 2u);

    // The second call must be harmless. The later update still changes the stored value, while the
    // list stays at 2.
    unsubscribe();
    unsubscribe();
    notifier.update(held);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(notifier.value(), held);
}

TEST(SyncAutomation, InTheForegroundUntilSomethingElseIsReported) {
    using S = SyncLifecycleState;
    EXPECT_TRUE(syncIsForegroundOf(std::nullopt));
    EXPECT_TRUE(syncIsForegroundOf(S::resumed));
    for (S state : {S::inactive, S::hidden, S::paused, S::detached}) EXPECT_FALSE(syncIsForegroundOf(state));
}

TEST(SyncAutomation, OnlineWhenAnyKindIsNotNone) {
    using K = SyncConnectionKind;
    struct Case {
        const char* name;
        std::vector<K> kinds;
        bool online;
    };
    const std::vector<Case> cases = {
        {"empty", {}, false},
        {"none only", {K::none}, false},
        {"none twice", {K::none, K::none}, false},
        {"none and wifi", {K::none, K::wifi}, true},
        {"ethernet", {K::ethernet}, true},
        {"vpn and mobile", {K::vpn, K::mobile}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(syncOnlineOf(c.kinds), c.online);
    }
}

}  // namespace
}  // namespace bramet
