#pragma once

// The web import on the real app, driven as a person drives it: clicks and
// keys go through the X server at the widget's place. Ultimate Guitar's
// pages come from a scripted page loader (its search pages are the song
// site stand-in's fixtures), the clipboard button's clipboard and the address
// opener are fakes, the clock is a fake one. Pictures go to
// <build>/screenshots/<prefix>_*.png.

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>


#include "app/presentation/start_up.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/theme/theme_controller.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/theme/theme_selection.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/presentation/providers/ug_playlist_import_providers.hpp"
#include "features/ug_import/presentation/providers/web_view_ug_service.hpp"
#include "features/ug_import/presentation/widgets/ug_playlist_hint_card.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/offline_cover_art.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/recording_analytics_service.hpp"
#include "support/started_root_test.hpp"
#include "support/test_paths.hpp"
#include "support/x_input.hpp"

namespace bramet::test {

// Ultimate Guitar's page data by address (a page's "js-store" content, as the
// real loader extracts it); an address it does not know answers 404.
class ScriptedUgPages final : public UGWebViewService {
public:
    std::map<std::string, std::string> pages;
    std::vector<std::string> asked;
    // Answers a search address by its query: the page data for it.
    std::function<std::optional<std::string>(const std::string& url)> search;

    Task<std::string> loadAndExtract(std::string url) override {
        asked.push_back(url);
        Completer<std::string> done;
        std::optional<std::string> found;
        if (const auto page = pages.find(url); page != pages.end()) found = page->second;
        if (!found && search && url.find("/search.php?") != std::string::npos) found = search(url);
        if (found) {
            done.complete(*found);
        } else {
            done.fail(std::make_exception_ptr(UgImportException::fromHttpStatus(404)));
        }
        return done.task();
    }
    void cancel() override {}
    int countFor(const std::string& url) const { return static_cast<int>(std::count(asked.begin(), asked.end(), url)); }

    // The data the loader reads out of one of the stand-in's Ultimate Guitar pages.
    static std::string fixtureData(const std::string& file) {
        const std::string html =
            readFile(sourceDir() / "tests/fixtures/song_sites/ultimate_guitar" / file).value_or("");
        const auto start = html.find("data-content=\"");
        if (start == std::string::npos) return "";
        const auto from = start + std::string("data-content=\"").size();
        std::string raw = html.substr(from, html.find('"', from) - from);
        for (const auto& [entity, plain] : std::vector<std::pair<std::string, std::string>>{
                 {"&quot;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
            for (auto at = raw.find(entity); at != std::string::npos; at = raw.find(entity, at + plain.size())) {
                raw.replace(at, entity.size(), plain);
            }
        }
        return raw;
    }
};

class WebImportPressedRootTest : public StartedRootTest {
protected:
    virtual std::string shotPrefix() const { return "web_import"; }
    // A test's own stand-ins, after the fixture's (so they win).
    virtual void addOverrides(ProviderScope::Overrides&) {}

    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        platform->readClipboard = [this]() -> Task<std::optional<std::string>> {
            Completer<std::optional<std::string>> done;
            done.complete(clipboard);
            return done.task();
        };
        platform->open = [](std::string, bool) -> Task<bool> {
            Completer<bool> done;
            done.complete(true);
            return done.task();
        };
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(420, 780);
        StartUpOptions options;
        options.appDataFolder = [folder = dir.path()] { return folder; };
        options.show = [this](Gtk::Widget& root) {
            if (window->get_child()) window->remove();
            window->add(root);
            window->show_all();
        };
        options.maintenance = false;
        options.overrides.push_back(offlineCoverArt());
        options.overrides.push_back(ugWebViewServiceProvider.overrideWithValue(pages));
        options.overrides.push_back(preferencesStoreProvider.overrideWithValue(preferences));
        options.overrides.push_back(timerSourceProvider.overrideWithValue(timers));
        options.overrides.push_back(analyticsServiceProvider.overrideWithValue(analytics));
        options.overrides.push_back(ugPlaylistHintPlatformProvider.overrideWithValue(platform));
        addOverrides(options.overrides);
        startUp = std::make_unique<AppStartUp>(std::move(options));
        startUp->startApp();
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return startUp->phase() == AppStartUp::Phase::running; }));
        settle();
    }

    std::string text(const std::string& name) {
        auto* label = find<Gtk::Label>(name);
        return label ? std::string(label->get_text()) : "";
    }
    // A click at the named widget's place, once it is on the screen.
    void press(const std::string& name) {
        ASSERT_TRUE(waitFor([&] { return showing(name) && find<Gtk::Widget>(name)->get_allocated_width() > 1; }))
            << name;
        ASSERT_TRUE(clickAt(*find<Gtk::Widget>(name))) << name;
        flushInput();
        settle();
    }
    void look(AppThemeMode mode, const char* locale, int width) {
        AppearanceInputs inputs;
        inputs.mode = mode;
        scope().get(themeControllerProvider).apply(inputs);
        scope().get(appMessagesProvider).setLocale(locale);
        window->resize(width, 780);
        settle();
        ASSERT_TRUE(waitFor([&] { return std::abs(window->get_allocated_width() - width) < 10; }));
    }
    void shoot(const std::string& name) {
        settle();
        const auto folder =
            std::filesystem::path(std::getenv("BRAMET_BINARY_DIR") ? std::getenv("BRAMET_BINARY_DIR") : ".") /
            "screenshots";
        std::filesystem::create_directories(folder);
        gtk_container_check_resize(GTK_CONTAINER(window->gobj()));
        const int w = window->get_allocated_width();
        const int h = window->get_allocated_height();
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window->gobj()), cr->cobj());
        surface->write_to_png((folder / (shotPrefix() + "_" + name + ".png")).string());
    }
    // From the first window, by clicks, to the idle web import screen on
    // Ultimate Guitar with its notice accepted.
    void openWebImport() {
        press("home_welcome_add");
        press("card_web");
        press("ug_disclaimer_accept");
        ASSERT_TRUE(waitFor([&] { return !has("ug_disclaimer_sheet"); }));
        ASSERT_TRUE(waitFor([&] { return showing("ug_idle"); }));
        settle();
    }
    Gtk::Entry& searchEntry() { return *find<Gtk::Entry>("search_entry"); }

    test::TempDir dir;
    std::shared_ptr<ScriptedUgPages> pages = std::make_shared<ScriptedUgPages>();
    // This version's notes seen: the songs a test saves would open What's new over its screen.
    std::shared_ptr<MemoryPreferencesStore> preferences = notesSeenPreferences();
    std::shared_ptr<RecordingAnalyticsService> analytics = std::make_shared<RecordingAnalyticsService>();
    std::shared_ptr<UgPlaylistHintPlatform> platform = std::make_shared<UgPlaylistHintPlatform>();
    std::optional<std::string> clipboard;
};

}  // namespace bramet::test
