// The viewer's own rules on fake time, built directly over a library scope:
// a tap right after an outside press closed the island is no tap; a double
// tap counts only in the normal state; the pinch flag and the pinch size.

#include "features/viewer/presentation/interactive/interactive_score_viewer.hpp"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/offscreenwindow.h>

#include "core/data/database_test_support.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/providers/app_providers.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/viewer/presentation/interactive/live_control_island.hpp"
#include "features/viewer/presentation/interactive/tap_detector.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"

namespace bramet::test {
namespace {

using std::chrono::milliseconds;

// Drives an InteractiveScoreViewer through its tap detector, control island and pinch methods, and
// checks what reaches its callbacks and settings. The fixture builds the viewer over a provider
// scope with an overridden database, and the tests call its methods directly instead of sending
// GTK events. Two clocks run apart: timers fires pending tap timeouts, while now is the time the
// viewer reads, and each moves only by hand. The viewer points into the scope and the fixture, so
// it is declared last and destroyed first.
struct RulesFixture {
    LibraryFile file;
    std::shared_ptr<AppDatabase> db = file.openMain();
    ProviderScope scope{ProviderScope::Overrides{appDatabaseProvider.overrideWithValue(db)}};
    FakeTimerSource timers;
    PlaybackDuration now{std::chrono::seconds(10)};
    int singles = 0, doubles = 0;
    std::unique_ptr<InteractiveScoreViewer> viewer;

    // The callbacks and the clock capture this, so the fixture must stay at one address for as
    // long as the viewer lives.
    explicit RulesFixture(bool normalUi) {
        ChordProSheetView::Services sheet{scope.get(sheetTextMeasurerProvider), scope.get(chordNameCacheProvider),
                                          scope.get(dailyFeatureCounterProvider), scope.get(themeDataProvider),
                                          scope.get(appMessagesProvider), scope.get(coverCacheProvider)};
        ChordProViewer::Services text{.sheet = sheet, .settings = scope.get(viewerSettingsProvider)};
        auto t = std::chrono::system_clock::time_point{};
        auto score = std::make_shared<const Score>(Score({.uuid = "v1", .title = "Song",
                                                          .content = TextContent{"[G]La la\n"},
                                                          .createdAt = t, .updatedAt = t}));
        viewer = std::make_unique<InteractiveScoreViewer>(
            InteractiveScoreViewer::Services{.viewer = text,
                                             .timers = timers,
                                             .now = [this] { return now; },
                                             .pinching = &scope.get(isPinchingProvider)},
            InteractiveViewerInputs{.score = score,
                                    .normalUi = normalUi,
                                    .onDoubleTap = [this] { ++doubles; },
                                    .onSingleTap = [this] { ++singles; }});
    }
    // Presses and releases at one point, then waits out the 250 ms double-tap window so that a
    // pending single is reported before the call returns. It leaves now alone, so the island rule
    // still sees exactly the time the test set.
    void tap() {
        viewer->taps()->pressed(1, 10, 10, 1);
        viewer->taps()->released(10, 10, 1);
        timers.advance(milliseconds(250));
    }
};

TEST(InteractiveViewerRules, ATapRightAfterTheIslandClosedIsNoTap) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    RulesFixture f(true);
    auto& island = f.viewer->island();
    island.expandMetronome();
    Gtk::Label elsewhere;
    // The label lies outside the island, so this press collapses it; now still reads 10 s, and the
    // steps below count from there.
    island.pointerDown(elsewhere);
    EXPECT_EQ(island.contentKey(), "collapsed");
    ASSERT_TRUE(f.viewer->islandCollapsedAt());
    f.now += milliseconds(499);
    f.tap();
    EXPECT_EQ(f.singles, 0);
    // This makes 500 ms since the close: the tap at 499 ms was dropped, the one at exactly 500 ms
    // counts.
    f.now += milliseconds(1);
    f.tap();
    EXPECT_EQ(f.singles, 1);
}

TEST(InteractiveViewerRules, DoubleTapsOnlyInTheNormalState) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    for (bool normal : {true, false}) {
        RulesFixture f(normal);
        f.viewer->taps()->pressed(1, 10, 10, 1);
        f.viewer->taps()->released(10, 10, 1);
        f.viewer->taps()->pressed(2, 10, 10, 1);
        f.viewer->taps()->released(10, 10, 1);
        // Longer than the double-tap window, so a single still waiting on a timer would show up in
        // the counts.
        f.timers.advance(milliseconds(500));
        EXPECT_EQ(f.doubles, normal ? 1 : 0) << normal;
        // Outside the normal state both presses are single taps.
        EXPECT_EQ(f.singles, normal ? 0 : 2) << normal;
    }
}

TEST(InteractiveViewerRules, PinchFlagAndSize) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    RulesFixture f(true);
    auto& pinching = f.scope.get(isPinchingProvider);
    auto& settings = f.scope.get(viewerSettingsProvider);
    f.viewer->pointerDown();
    EXPECT_FALSE(pinching.value());
    f.viewer->pinchBegan();
    f.viewer->pinchScaled(2.0);  // one finger: nothing
    EXPECT_DOUBLE_EQ(settings.value().fontSize, 16);
    f.viewer->pointerDown();
    EXPECT_TRUE(pinching.value());
    // A fitted sheet starts from its fitted size; the first update turns fit off.
    settings.toggleFitToScreen();
    // A base of 20 scaled by 1.5 gives the 30 expected below; starting from the unfitted 16 would
    // give 24.
    settings.setFittedFontSize(false, 20);
    f.viewer->pinchBegan();
    f.viewer->pinchScaled(1.5);
    EXPECT_DOUBLE_EQ(settings.value().fontSize, 30);
    EXPECT_FALSE(settings.value().fitToScreen);
    // Two fingers were down, so this leaves one, and the flag must drop without waiting for the
    // last finger.
    f.viewer->pointerUp();
    EXPECT_FALSE(pinching.value());
    f.viewer->pointerUp();
    f.viewer->pointerUp();  // a cancelled pointer never goes below none
    f.viewer->pointerDown();
    EXPECT_FALSE(pinching.value());
}

}  // namespace
}  // namespace bramet::test
