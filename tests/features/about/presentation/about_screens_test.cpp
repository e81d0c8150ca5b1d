// About, its switches and links, and the licence pages, from the settings hub.

#include <gtkmm/switch.h>
#include <gtkmm/textview.h>

#include "core/providers/analytics_providers.hpp"
#include "core/providers/package_info_provider.hpp"
#include "features/about/presentation/about_views.hpp"
#include "features/listening/presentation/open_media_link.hpp"
#include "support/settings_test_fixture.hpp"
#include "support/fake_timer_source.hpp"

namespace bramet::settings_test {
namespace {

using namespace std::chrono_literals;

// Answers every address with `opens`, and remembers them.
class RecordingLauncher final : public UrlLauncher {
public:
    Task<bool> launch(const std::string& url) override {
        asked.push_back(url);
        return readyTask(opens);
    }
    bool opens = false;
    std::vector<std::string> asked;
};

class AboutScreensTest : public SettingsScreensTest {
protected:
    void startAs(std::optional<PackageInfo> info) {
        auto store = std::make_shared<test::MemoryPreferencesStore>();
        store->setString("whats_new_seen_v1", info ? minorOfInfo(*info) : "0.1");
        start({packageInfoProvider.overrideWithValue(std::make_shared<PackageInfoHolder>(info)),
               timerSourceProvider.overrideWithValue(timers), aboutUrlLauncherProvider.overrideWithValue(launcher)},
              store);
    }
    static std::string minorOfInfo(const PackageInfo& info) { return info.version.substr(0, info.version.rfind('.')); }
    // A row with its own control at the end takes a click on the rest of it.
    void clickRow(const std::string& key) {
        auto* surface = findNamed<Gtk::Widget>(named<GroupedTile>(key), "tile");
        ASSERT_NE(surface, nullptr) << key;
        GdkEvent* event = gdk_event_new(GDK_BUTTON_RELEASE);
        event->button.button = 1;
        event->button.window = GDK_WINDOW(g_object_ref(surface->get_window()->gobj()));
        gtk_widget_event(surface->gobj(), event);
        gdk_event_free(event);
        settle();
    }
    void openAbout() {
        openHubFromHome();
        tapRow("settings-about");
        ASSERT_EQ(router().location(), "/settings/about");
    }

    std::shared_ptr<test::FakeTimerSource> timers = std::make_shared<test::FakeTimerSource>();
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
};

TEST_F(AboutScreensTest, VersionSwitchesLinksAndWhatsNewWithoutWritingTheMarker) {
    startAs(PackageInfo{"1.0.0", "57"});
    openAbout();
    EXPECT_EQ(title(), "About");
    EXPECT_EQ(named<Gtk::Label>("about_name").get_text(), "Bramet v1.0.0");
    // This build has no crash service: the switch says so and cannot move.
    EXPECT_EQ(rowText("crash-reporting", "tile_subtitle"), "Unavailable in this build.");
    EXPECT_FALSE(named<Gtk::Switch>("crash-reporting-toggle").get_sensitive());
    EXPECT_TRUE(has("about-whats-new"));
    shoot("about_light_narrow");

    // The usage switch follows its holder both ways.
    const bool before = named<Gtk::Switch>("analytics-toggle").get_active();
    flipSwitch("analytics-toggle", !before);
    EXPECT_EQ(scope().get(analyticsEnabledProvider).state().get(), !before);

    // A link nobody opens says so.
    clickRow("privacy-policy");
    ASSERT_EQ(launcher->asked.size(), 1u);
    EXPECT_EQ(launcher->asked[0], "https://bramet.app/privacy");
    EXPECT_EQ(snack(), "Could not open the link.");
    launcher->opens = true;
    clickRow("about-chordpro");
    ASSERT_EQ(launcher->asked.size(), 2u);
    EXPECT_TRUE(launcher->asked[1].starts_with("https://"));

    // What's new again from here: the marker stays as it was. The link's
    // snack bar lies over the last rows until it goes, as a person sees.
    timers->advance(5s);
    settle();
    preferences->setString("whats_new_seen_v1", "0.25");
    tapRow("about-whats-new");
    ASSERT_TRUE(waitFor([&] { return has("whats_new_sheet"); }));
    timers->advance(5s);
    EXPECT_EQ(preferences->getString("whats_new_seen_v1"), "0.25");
}

TEST_F(AboutScreensTest, BeforeTheVersionIsKnownNoVersionAndNoWhatsNewRow) {
    startAs(std::nullopt);
    openAbout();
    EXPECT_EQ(named<Gtk::Label>("about_name").get_text(), "Bramet");
    EXPECT_FALSE(has("about-whats-new"));
    scope().get(packageInfoProvider).state().set(PackageInfo{"0.13.0", "21"});  // a version without news
    settle();
    EXPECT_EQ(named<Gtk::Label>("about_name").get_text(), "Bramet v0.13.0");
    EXPECT_FALSE(has("about-whats-new"));
    scope().get(packageInfoProvider).state().set(PackageInfo{"0.25.1", "46"});
    settle();
    EXPECT_TRUE(has("about-whats-new"));
}

TEST_F(AboutScreensTest, LicencesListFontsApartAndADetailWhoseTextCanBeSelected) {
    startAs(PackageInfo{"1.0.0", "57"});
    openAbout();
    tapRow("about-licenses");
    ASSERT_EQ(router().location(), "/settings/about/licenses");
    ASSERT_TRUE(waitFor([&] { return has("licenses_packages"); }));
    EXPECT_TRUE(has("licenses_fonts"));
    EXPECT_TRUE(has("license-package-OpenDyslexic"));
    auto* placeholder = findNamed<Gtk::Widget>(root(), "placeholder_page");
    EXPECT_FALSE(placeholder && placeholder->get_mapped());
    // GTK has its notice and the LGPL text it shares with the others.
    EXPECT_EQ(rowText("license-package-GTK", "tile_subtitle"), "2 licenses");
    EXPECT_EQ(rowText("license-package-zlib", "tile_subtitle"), "");
    shoot("licenses_light_narrow");

    tapRow("license-package-GTK");
    ASSERT_EQ(router().location(), "/settings/about/licenses/detail");
    EXPECT_EQ(title(), "GTK");
    auto& text = named<Gtk::TextView>("license_text");
    EXPECT_FALSE(text.get_editable());
    auto buffer = text.get_buffer();
    EXPECT_NE(std::string(buffer->get_text()).find("GNU LESSER GENERAL PUBLIC LICENSE"), std::string::npos);
    buffer->select_range(buffer->begin(), buffer->end());
    EXPECT_TRUE(buffer->get_has_selection());
    shoot("license_detail_light_narrow");

    settings().updateThemeMode(AppThemeMode::dark);
    settings().updateLocaleCode("it");
    router().back();
    settle();
    wide();
    ASSERT_TRUE(waitFor([&] { return window->get_allocated_width() >= 1200; }));
    EXPECT_EQ(title(), "Licenze di terze parti");
    EXPECT_EQ(rowText("license-package-GTK", "tile_subtitle"), "2 licenze");
    shoot("licenses_dark_wide_it");
    // The change of form kept only the top page: About comes back by its address.
    router().push("/settings/about");
    settings().updateLocaleCode("es");
    ASSERT_TRUE(waitFor([&] { return title() == "Acerca de"; })) << router().location() << " " << title();
    shoot("about_dark_wide_es");
}

}  // namespace
}  // namespace bramet::settings_test
