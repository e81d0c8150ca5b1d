// Switching the look through the app settings restyles the running app: the
// route and a pushed page stay, the CSS and ThemeData change, labels relabel.
// Writes screenshots of a page in each look, narrow and wide.

#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <deque>
#include <filesystem>

#include "core/data/database_test_support.hpp"
#include "app/presentation/app_root.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/wide_form.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/settings/data/app_settings_repository.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_timer_source.hpp"
#include "support/offline_cover_art.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet {
namespace {

// Loads wait here until the test answers them, while both saves call back at once with null and
// keep nothing.
class StoredSettings final : public AppSettingsRepository {
public:
    // One entry for each unanswered get(), oldest first.
    std::deque<GetDone> gets;
    void get(GetDone done) override { gets.push_back(std::move(done)); }
    void save(AppSettings, Done done) override { done(nullptr); }
    void saveDeviceIdentity(std::string, std::string, Done done) override { done(nullptr); }
};

// With BRAMET_BINARY_DIR unset the pictures go to ./screenshots/theme; folders that already exist
// are kept.
std::filesystem::path appearanceScreenshotDir() {
    const char* binary = std::getenv("BRAMET_BINARY_DIR");
    auto dir = std::filesystem::path(binary ? binary : ".") / "screenshots" / "theme";
    std::filesystem::create_directories(dir);
    return dir;
}

class AppearanceSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip leaves SetUp here with the pointers below still null, and gtest runs TearDown all
        // the same.
        if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
        repo = std::make_shared<StoredSettings>();
        // The overrides capture this fixture and its fake timers, so both have to outlive the
        // scope. The clock handed to the notifier gives the same time at each call.
        scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{
            appSettingsProvider.overrideWith([this](ProviderScope&) {
                return std::make_shared<AppSettingsNotifier>(repo, timers, [] { return DateTime::local({}); });
            }),
            test::offlineCoverArt(),
            // The search page reads the library.
            appDatabaseProvider.overrideWithValue(db),
        });
        root = std::make_unique<AppRoot>(*scope);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(400, 720);
        window->add(root->widget());
        window->show_all();
        test::pumpIdle();
        // The app asks for its settings during the pump above; without that request there is
        // nothing to answer, so the test stops here.
        ASSERT_FALSE(repo->gets.empty());
        // The callback is moved out and its entry removed before it runs, so a get() made during
        // the call can grow the queue without disturbing it.
        auto done = std::move(repo->gets.front());
        repo->gets.pop_front();
        // Light mode and English are fixed here, so the first look and the labels do not hang on
        // the defaults for either.
        done(AppSettings::defaults().copyWith({.themeMode = AppThemeMode::light, .localeCode = "en"}), nullptr);
        test::pumpIdle();
    }
    // Taken down from the outside in: the window lets go of the root's widget before the root is
    // destroyed, and the scope goes last because the root was built on it.
    void TearDown() override {
        if (window) window->remove();
        root.reset();
        window.reset();
        scope.reset();
    }

    AppSettingsNotifier& settings() { return scope->get(appSettingsProvider); }
    Router& router() { return scope->get(appRouterProvider); }
    const ThemeData& theme() { return *scope->get(themeDataProvider).get(); }

    // The wide shots move the location to its wide form (/wide/setlists).
    static std::string narrowForm(const std::string& location) {
        // An empty result means there is nothing to redirect, so the location is returned
        // unchanged.
        return wideLayoutRedirect(location, false).value_or(location);
    }

    // Takes the narrow picture, then the wide one, and leaves the window at 1200 x 760. Locations
    // read after a call can therefore be in their wide form, which is why the test compares them
    // through narrowForm.
    void shoot(const std::string& name) {
        test::pumpIdle();
        for (auto [label, width, height] : {std::tuple{"narrow", 400, 720}, std::tuple{"wide", 1200, 760}}) {
            window->resize(width, height);
            // The X server answers the resize later: wait for the new size.
            test::pumpMainContextUntil(nullptr, [&] {
                return root->widget().get_allocated_width() == width && root->widget().get_allocated_height() == height;
            }, 5);
            test::pumpIdle();
            // Settles any layout still queued, so the sizes read below and the drawing agree.
            gtk_container_check_resize(GTK_CONTAINER(window->gobj()));
            auto& widget = root->widget();
            // The size comes from the widget, not from the loop's numbers, so the picture fits
            // what was really allocated.
            const int w = widget.get_allocated_width();
            const int h = widget.get_allocated_height();
            // At the window's scale (GDK_SCALE=2 gives twice the pixels).
            const int scale = std::max(1, widget.get_scale_factor());
            auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w * scale, h * scale);
            // Drawing stays in widget units while the surface holds the larger pixel count: 400 x
            // 720 at scale 2 fills 800 x 1440 pixels.
            cairo_surface_set_device_scale(surface->cobj(), scale, scale);
            auto cr = Cairo::Context::create(surface);
            gtk_widget_draw(GTK_WIDGET(widget.gobj()), cr->cobj());
            // The dark look at scale 2, for example, gives dark_narrow_x2.png and
            // dark_wide_x2.png.
            surface->write_to_png((appearanceScreenshotDir() / (name + "_" + label + (scale > 1 ? "_x2" : "") + ".png")).string());
        }
    }

    std::shared_ptr<StoredSettings> repo;
    test::FakeTimerSource timers;
    test::LibraryFile file;
    // Opened from the file above, so it must be declared after it; members are initialised in this
    // order and destroyed in reverse.
    std::shared_ptr<AppDatabase> db = file.openMain();
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(AppearanceSwitchTest, EverySwitchKeepsTheRouteAndThePushedPage) {
    EXPECT_FALSE(theme().isDark());
    router().go("/setlists");
    test::pumpIdle();
    // Read while the window is still 400 wide, so this is the narrow form that later locations are
    // brought back to.
    const std::string location = router().location();
    shoot("light");

    struct Step {
        const char* name;
        std::function<void(AppSettingsNotifier&)> change;
        std::function<bool(const ThemeData&)> check;
    };
    // The steps build on each other. High contrast expects a pure black surface because dark mode
    // is still on from the step before, and the three font steps run in the light lagoon look. The
    // system font is recognised by having no family name at all.
    const Step steps[] = {
        {"dark", [](auto& s) { s.updateThemeMode(AppThemeMode::dark); }, [](const ThemeData& t) { return t.isDark(); }},
        {"high_contrast", [](auto& s) { s.updateContrastMode(AppContrastMode::highContrast); },
         [](const ThemeData& t) { return t.highContrast && t[color::ColorRole::surface] == 0xFF000000u; }},
        {"ink", [](auto& s) {
             // High contrast is still on from the previous step, and the check wants the ink style
             // without it.
             s.updateContrastMode(AppContrastMode::standard);
             s.updateColorPalette(AppColorPalette::mono);
         },
         [](const ThemeData& t) { return t.readingStyle.ink && !t.highContrast; }},
        {"lagoon_light", [](auto& s) {
             s.updateColorPalette(AppColorPalette::lagoon);
             s.updateThemeMode(AppThemeMode::light);
         },
         [](const ThemeData& t) { return t.inputs.seed == 0xFF4DB6ACu && !t.isDark(); }},
        {"opendyslexic", [](auto& s) { s.updateFontFamily(AppFontFamily::openDyslexic); },
         [](const ThemeData& t) { return t.textTheme.fontFamily == std::string("OpenDyslexic"); }},
        {"system_font", [](auto& s) { s.updateFontFamily(AppFontFamily::system); },
         [](const ThemeData& t) { return !t.textTheme.fontFamily.has_value(); }},
        {"atkinson", [](auto& s) { s.updateFontFamily(AppFontFamily::atkinsonHyperlegible); },
         [](const ThemeData& t) { return t.textTheme.fontFamily == std::string("AtkinsonHyperlegibleNext"); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(settings());
        // The change has to travel through the main loop before the theme and the route are read.
        test::pumpIdle();
        EXPECT_TRUE(step.check(theme()));
        EXPECT_EQ(narrowForm(router().location()), location);
        shoot(step.name);
    }

    // A pushed page keeps its place through a language and a theme switch.
    router().push("/search");
    test::pumpIdle();
    // Compared directly further down, without narrowForm: no picture is taken in between, so the
    // window keeps its wide size.
    const std::string pushed = router().location();
    settings().updateLocaleCode("it");
    test::pumpIdle();
    EXPECT_EQ(scope->get(appLocalizationsProvider).current().localeName(), "it");
    settings().updateThemeMode(AppThemeMode::dark);
    test::pumpIdle();
    EXPECT_EQ(router().location(), pushed);
    // Going back must uncover the page that was open before the push, not a start page.
    router().pop();
    test::pumpIdle();
    EXPECT_EQ(narrowForm(router().location()), location);
    // The lagoon palette and the Atkinson font are still set from the last steps, so this shows
    // them in dark mode with Italian labels.
    shoot("italian_dark");
}

}  // namespace
}  // namespace bramet
