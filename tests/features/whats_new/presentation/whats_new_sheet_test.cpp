// The release notes from the first window: offered after the first frame,
// counted as seen after 3 seconds or through an action, held back while a
// song is on screen.

#include <gtkmm/button.h>

#include "core/data/database/app_database.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/providers/package_info_provider.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/whats_new/presentation/whats_new_sheet.hpp"
#include "support/settings_test_fixture.hpp"
#include "features/settings_screens/presentation/widgets/color_palette_sheet.hpp"
#include "features/whats_new/presentation/release_cover.hpp"
#include "features/whats_new/presentation/whats_new_scheduler.hpp"
#include "support/fake_timer_source.hpp"

namespace bramet::settings_test {
namespace {

using namespace std::chrono_literals;

// Starts the app with a chosen version and seen marker on a fake clock, so the three seconds pass
// only when a test advances them. The marker is read back from the same preferences the app
// writes.
class WhatsNewTest : public SettingsScreensTest {
protected:
    // The marker goes into the store before the start, because the scheduler of the first window
    // already reads it. Without one the key stays absent, which is not the same as an empty
    // string.
    void startAs(const std::string& version, std::optional<std::string> marker) {
        auto store = std::make_shared<test::MemoryPreferencesStore>();
        if (marker) store->setString("whats_new_seen_v1", *marker);
        start({packageInfoProvider.overrideWithValue(std::make_shared<PackageInfoHolder>(PackageInfo{version, "57"})),
               timerSourceProvider.overrideWithValue(timers)},
              store);
    }
    std::optional<std::string> marker() { return preferences->getString("whats_new_seen_v1"); }
    // Lets pending work finish first, then looks only inside the topmost sheet. The result is null
    // both with no sheet open and with another kind on top.
    Gtk::Widget* sheet() {
        settle();
        Gtk::Widget* top = scope().get(sheetHostProvider).topSheet();
        return top ? findNamed<Gtk::Widget>(*top, "whats_new_sheet") : nullptr;
    }
    bool waitForSheet() { return waitFor([&] { return sheet() != nullptr; }); }
    void press(const std::string& name) {
        auto* button = findNamed<Gtk::Button>(*sheet(), name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(test::clickAt(*button)) << name;
        settle();
    }
    void addSong() {
        bool done = false;
        auto t = std::chrono::system_clock::time_point{};
        // The uuid is fixed because a test opens this song by its route.
        Score s({.uuid = "11111111-1111-4111-8111-111111111111", .title = "Song", .artist = "A",
                 .content = TextContent{"{title: Song}\n[G]La\n"}, .createdAt = t, .updatedAt = t});
        scope().get(scoreRepositoryProvider).saveScore(s, [&](auto) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    // A second scheduler on the running root, as one starting with this window.
    std::unique_ptr<WhatsNewScheduler> startScheduler() {
        // The sheet is offered after a frame, and a window at rest may not draw one by itself, so
        // a redraw is asked for.
        auto scheduler = std::make_unique<WhatsNewScheduler>(scope());
        scope().get(rootOverlayProvider).queue_draw();
        return scheduler;
    }

    std::shared_ptr<test::FakeTimerSource> timers = std::make_shared<test::FakeTimerSource>();
};

TEST_F(WhatsNewTest, AnUpdateOffersTheSheetWithItsCoverAndCountsItSeenAfterThreeSeconds) {
    startAs("1.0.0", "0.25");
    ASSERT_TRUE(waitForSheet());
    auto* cover = findNamed<ReleaseCover>(*sheet(), "release_cover");
    ASSERT_NE(cover, nullptr) << "1.0 opens on its cover";
    EXPECT_EQ(findNamed<Gtk::Widget>(*sheet(), "whats_new_title"), nullptr);
    EXPECT_NE(findNamed<Gtk::Widget>(*sheet(), "whats_new_past_0.25"), nullptr) << "earlier notes below";
    cover->showFrame(1, 0);
    shoot("whats_new_cover_light_narrow");
    // 2900 ms is just short of the limit and leaves 0.25 in place; the next 100 ms make exactly 3
    // s. The marker then holds the minor version 1.0, not the full 1.0.0.
    timers->advance(2900ms);
    EXPECT_EQ(marker(), "0.25");
    timers->advance(100ms);
    EXPECT_EQ(marker(), "1.0");
    // Closed later, any way: still seen, and not offered twice.
    press("whats_new_done");
    EXPECT_EQ(marker(), "1.0");

    settings().updateThemeMode(AppThemeMode::dark);
    settings().updateLocaleCode("it");
    wide();
    ASSERT_TRUE(waitFor([&] { return window->get_allocated_width() >= 1200; }));
    // Shown directly and not through the scheduler, which offers the sheet once per run. No
    // callback for having seen it is passed, so the marker is not at stake here.
    auto shown = WhatsNewSheet::show(scope(), "1.0");
    ASSERT_TRUE(waitForSheet());
    findNamed<ReleaseCover>(*sheet(), "release_cover")->showFrame(1, 0.3);
    shoot("whats_new_cover_dark_wide_it");
    press("whats_new_done");
    settings().updateColorPalette(AppColorPalette::mono);
    settings().updateLocaleCode("es");
    auto inked = WhatsNewSheet::show(scope(), "1.0");
    ASSERT_TRUE(waitForSheet());
    shoot("whats_new_cover_ink_es");
}

TEST_F(WhatsNewTest, GotItWithinThreeSecondsLeavesTheMarkerAndAnActionCountsAndLeads) {
    startAs("0.14.2", "0.13");
    ASSERT_TRUE(waitForSheet());
    EXPECT_NE(findNamed<Gtk::Widget>(*sheet(), "whats_new_title"), nullptr);
    shoot("whats_new_plain_light_narrow");
    // Closed after 2 s, the sheet must also stop its countdown: the 5 s that follow go past the
    // limit and still may not write the marker.
    timers->advance(2s);
    press("whats_new_done");
    timers->advance(5s);
    EXPECT_EQ(marker(), "0.13") << "not seen: offered again at the next start";

    // The next start: "Choose colors" within 3 s counts and opens the palette sheet.
    auto again = WhatsNewSheet::show(scope(), "0.14", [&] { preferences->setString("whats_new_seen_v1", "0.14"); });
    ASSERT_TRUE(waitForSheet());
    timers->advance(1s);
    press("whats_new_action_colors");
    EXPECT_EQ(marker(), "0.14");
    ASSERT_TRUE(waitFor([&] { return has("color_palette_sheet"); }));
    // The palette sheet opens and the notes finish separately, so both are waited for. The result
    // is true because the sheet was left through an action.
    ASSERT_TRUE(waitFor([&] { return again.done(); }));
    EXPECT_TRUE(again.result());
}

TEST_F(WhatsNewTest, AFreshEmptyLibraryIsMarkedSeenWithoutASheet) {
    startAs("1.0.0", std::nullopt);
    // With neither a marker nor songs this is a fresh install: the version is written at once,
    // with no three seconds to wait.
    ASSERT_TRUE(waitFor([&] { return marker() == "1.0"; }));
    EXPECT_EQ(sheet(), nullptr);
    // A version without items shows nothing either.
    EXPECT_FALSE(WhatsNewSheet::show(scope(), "0.13").result());
}

TEST_F(WhatsNewTest, ASongOnScreenHoldsTheSheetUntilAFreeRouteAndOnlyOnce) {
    startAs("1.0.0", "1.0");  // this window's own scheduler has nothing to say
    settle();
    EXPECT_EQ(sheet(), nullptr);
    addSong();
    // Marker, song and route must all be in place before the second scheduler starts. No marker
    // with a song in the library means an update, so there is something to show, and the open song
    // is what holds it back.
    preferences->remove("whats_new_seen_v1");  // a build that kept no marker, a library with songs
    router().go("/score/11111111-1111-4111-8111-111111111111");
    settle();
    auto scheduler = startScheduler();
    // Waiting for pending shows that the decision was made and put off; without it, the missing
    // sheet below could just mean that the scheduler had not run yet.
    ASSERT_TRUE(waitFor([&] { return scheduler->pending().has_value(); }));
    EXPECT_EQ(sheet(), nullptr) << "never over a song";
    router().go("/");
    ASSERT_TRUE(waitForSheet());
    press("whats_new_done");
    // Leaving and coming back gives a free route again, which must not bring the sheet back
    // although it was closed before the three seconds were up.
    router().go("/stats");
    router().go("/");
    settle();
    EXPECT_EQ(sheet(), nullptr) << "once per run";
}

}  // namespace
}  // namespace bramet::settings_test
