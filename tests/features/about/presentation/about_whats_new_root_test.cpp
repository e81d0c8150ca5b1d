// What's new for the version this build reports, on the real app: the
// release table knows the build's version and has its items, so About lists
// "What's new" (clicked through the X server it opens the sheet on this
// version's notes), and a library updated from an earlier version is offered
// the sheet once. Pictures go to <build>/screenshots/settings_about_*.png.

#include "support/settings_test_fixture.hpp"

#include <gtkmm/label.h>

#include "core/utils/app_version.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/whats_new/domain/release_notes.hpp"
#include "features/whats_new/domain/whats_new_items.hpp"
#include "features/whats_new/domain/whats_new_policy.hpp"
#include "support/x_input.hpp"

namespace bramet::settings_test {
namespace {

TEST(BuildVersionTest, TheReleaseTableKnowsTheVersionThisBuildReports) {
    const std::string minor = minorOf(appVersionText());
    const auto release = releaseOf(minor);
    ASSERT_TRUE(release.has_value()) << "the build reports " << appVersionText() << ", which the table does not list";
    EXPECT_EQ(releaseHistory().front().version, minor) << "the build is the newest release of the table";
    for (const char* language : {"en", "es", "it"}) {
        const auto items = whatsNewItemsFor(minor, language);
        ASSERT_TRUE(items.has_value()) << language;
        EXPECT_FALSE(items->empty()) << language;
    }
}

class AboutWhatsNewRootTest : public SettingsScreensTest {
protected:
    void click(Gtk::Widget& widget) {
        settle();
        ASSERT_TRUE(test::clickAt(widget));
        test::flushInput();
        settle();
    }
    void pressTile(const std::string& key) {
        auto* surface = findNamed<Gtk::Widget>(named<GroupedTile>(key), "tile");
        ASSERT_NE(surface, nullptr) << key;
        click(*surface);
    }
};

TEST_F(AboutWhatsNewRootTest, AboutListsWhatsNewForThisBuildAndItOpensByAClick) {
    // The version read as the running app reads it: no stand-in.
    auto store = std::make_shared<test::MemoryPreferencesStore>();
    store->setString("whats_new_seen_v1", minorOf(appVersionText()));
    start({}, store);
    for (const auto& [language, dark] : std::vector<std::pair<const char*, bool>>{{"en", false}, {"it", true}}) {
        SCOPED_TRACE(language);
        settings().updateLocaleCode(std::string(language));
        settings().updateThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
        settle();
        click(named<Gtk::Button>("home_settings"));
        pressTile("settings-about");
        ASSERT_EQ(router().location(), "/settings/about");
        EXPECT_EQ(named<Gtk::Label>("about_name").get_text(), "Bramet v" + std::string(appVersionText()));
        ASSERT_TRUE(has("about-whats-new")) << "the build's own version has notes";
        shoot(std::string("about_whats_new_row_") + language);
        pressTile("about-whats-new");
        ASSERT_TRUE(waitFor([&] { return has("whats_new_sheet"); }));
        shoot(std::string("about_whats_new_sheet_") + language);
        scope().get(sheetHostProvider).handleEscape();
        ASSERT_TRUE(waitFor([&] { return !has("whats_new_sheet"); }));
        EXPECT_EQ(preferences->getString("whats_new_seen_v1"), minorOf(appVersionText()));
        router().go("/");
        settle();
    }
}

TEST_F(AboutWhatsNewRootTest, ALibraryUpdatedFromAnEarlierVersionIsOfferedTheNotes) {
    auto store = std::make_shared<test::MemoryPreferencesStore>();
    store->setString("whats_new_seen_v1", "0.25");
    start({}, store);
    Score song = Score::create(TextContent{"[C]La"}, "Autumn");
    scope().get(appDatabaseProvider).run([song](DatabaseSession& s) {
        SqliteScoreRepository::saveIn(s, song, &DateTime::nowLocal);
    }).get();
    // The next start of the app, on that library.
    if (window && window->get_child()) window->remove();
    startUp.reset();
    window.reset();
    start({}, store);
    ASSERT_TRUE(waitFor([&] { return has("whats_new_sheet"); })) << "the sheet of the build's version is offered";
    shoot("about_whats_new_offered_en");
}

}  // namespace
}  // namespace bramet::settings_test
