#pragma once

// The settings screens' GUI fixture: the real app root over a temp folder,
// driven from its first window.

#include <gtest/gtest.h>
#include <atkmm/object.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>
#include <gtkmm/settings.h>
#include <gtkmm/switch.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <cstdlib>
#include <stdexcept>

#include "core/data/network/soup_http_client.hpp"
#include "app/presentation/start_up.hpp"
#include "core/presentation/widgets/grouped_tile.hpp"
#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "features/feedback/data/http_feedback_backend.hpp"
#include "features/feedback/presentation/feedback_sheet.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/settings_screens/presentation/views/settings_language_view.hpp"
#include "features/settings_screens/presentation/views/settings_view.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_http_server.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/test_paths.hpp"
#include "support/offline_cover_art.hpp"
#include "support/x_input.hpp"

namespace bramet::settings_test {

using test::FakeHttpServer;
using test::FakeReply;

inline constexpr const char* kHintKeys[] = {"score_gesture_coaching_v1",  "live_gesture_coaching_v1",
                                     "live_scrub_powerup_v1",      "live_autoscroll_powerup_v1",
                                     "live_metronome_powerup_v1",  "setlist_swipe_hint_shown",
                                     "editor_modes_intro_v1"};

template <typename T>
inline T* findNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) {
        if (auto* typed = dynamic_cast<T*>(&root)) return typed;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findNamed<T>(*child, name)) return found;
        }
    }
    return nullptr;
}

template <typename T>
inline T* findType(Gtk::Widget& root) {
    if (auto* typed = dynamic_cast<T*>(&root)) return typed;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findType<T>(*child)) return found;
        }
    }
    return nullptr;
}

// A store that refuses to remove one key.
class FailingRemoveStore final : public PreferencesStore {
public:
    std::optional<std::string> getString(std::string_view k) override { return inner.getString(k); }
    std::optional<bool> getBool(std::string_view k) override { return inner.getBool(k); }
    std::optional<std::int64_t> getInt(std::string_view k) override { return inner.getInt(k); }
    std::optional<double> getDouble(std::string_view k) override { return inner.getDouble(k); }
    std::optional<std::vector<std::string>> getStringList(std::string_view k) override { return inner.getStringList(k); }
    bool containsKey(std::string_view k) override { return inner.containsKey(k); }
    void setString(std::string_view k, std::string_view v) override { inner.setString(k, v); }
    void setBool(std::string_view k, bool v) override { inner.setBool(k, v); }
    void setInt(std::string_view k, std::int64_t v) override { inner.setInt(k, v); }
    void setDouble(std::string_view k, double v) override { inner.setDouble(k, v); }
    void setStringList(std::string_view k, const std::vector<std::string>& v) override { inner.setStringList(k, v); }
    void remove(std::string_view k) override {
        if (k == "live_scrub_powerup_v1") {
            throw std::filesystem::filesystem_error("write", std::make_error_code(std::errc::no_space_on_device));
        }
        inner.remove(k);
    }
    test::MemoryPreferencesStore inner;
};

class SettingsScreensTest : public ::testing::Test {
protected:
    // Presses the row of the open picker whose label starts with `label`.
    bool pickOption(const std::string& label) {
        Gtk::Widget* top = scope().get(sheetHostProvider).topSheet();
        if (!top) return false;
        Gtk::Button* hit = nullptr;
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
            if (auto* b = dynamic_cast<Gtk::Button*>(&w); b && !hit && (w.get_name() == "option" || w.get_name() == "option_current")) {
                const std::string name = b->get_accessible()->get_name();
                if (name.rfind(label, 0) == 0) hit = b;
            }
            if (auto* c = dynamic_cast<Gtk::Container*>(&w))
                for (auto* child : c->get_children()) walk(*child);
        };
        walk(*top);
        if (!hit) return false;
        bringIntoView(*hit);
        if (!test::clickAt(*hit)) return false;
        settle();
        return true;
    }

    // The app's own sync engine (the root tests of library sync).
    bool boundSync = false;

    void SetUp() override {
        if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        unsetenv("BRAMET_FEEDBACK_BASE_URL");
    }
    void start(ProviderScope::Overrides overrides = {}, std::shared_ptr<PreferencesStore> store = nullptr) {
        // The app sets GTK's dark flag for its dark themes, and the desktop's
        // appearance is read from it at start: a desktop with no dark
        // preference for every test, whatever the one before chose.
        if (auto gtk = Gtk::Settings::get_default()) gtk->property_gtk_application_prefer_dark_theme() = false;
        // This version's notes already seen: whether the sheet opens depends on
        // whether the start-up's look at the library comes before or after the
        // test's first songs, and on a busy machine it came after and the sheet
        // rose over the page under test. A test of the notes passes its own store.
        preferences = store ? store : test::notesSeenPreferences();
        for (const char* key : kHintKeys) preferences->setBool(key, true);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(420, 760);
        StartUpOptions options;
        options.appDataFolder = [folder = dir.path()] { return folder; };
        options.show = [this](Gtk::Widget& root) {
            if (window->get_child()) window->remove();
            window->add(root);
            window->show_all();
        };
        options.maintenance = false;
        overrides.push_back(preferencesStoreProvider.overrideWithValue(preferences));
        // Sync stays off unless the test asks for the real engine: its runs
        // and state changes rebuild the pages a test is pressing through. A
        // test's own sync controller comes later and wins.
        if (!boundSync) {
            overrides.insert(overrides.begin(), syncControllerProvider.overrideWith(
                                                    [](ProviderScope&) { return std::make_shared<SyncController>(); }));
        }
        // No cover or duration lookup leaves the machine; a test's own cover service comes later and wins.
        overrides.insert(overrides.begin(), test::offlineCoverArt());
        options.overrides = std::move(overrides);
        startUp = std::make_unique<AppStartUp>(std::move(options));
        startUp->startApp();
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return startUp->phase() == AppStartUp::Phase::running; }));
        ASSERT_TRUE(waitFor([&] { return scope().get(appSettingsProvider).state().get().hasData(); }));
        settle();
    }
    void TearDown() override {
        if (window && window->get_child()) window->remove();
        startUp.reset();
        window.reset();
    }

    ProviderScope& scope() { return *startUp->scope(); }
    Router& router() { return scope().get(appRouterProvider); }
    AppSettingsNotifier& settings() { return scope().get(appSettingsProvider); }
    Gtk::Widget& root() { return *window->get_child(); }
    void settle() {
        for (int i = 0; i < 6; ++i) test::pumpIdle();
    }
    bool waitFor(const std::function<bool()>& condition) {
        return test::pumpMainContextUntil(nullptr, [&] {
            test::pumpIdle();
            return condition();
        });
    }
    template <typename T = Gtk::Widget>
    T& named(const std::string& name) {
        settle();
        auto* found = findNamed<T>(root(), name);
        EXPECT_NE(found, nullptr) << name;
        if (!found) throw std::runtime_error("no widget " + name);
        return *found;
    }
    bool has(const std::string& name) {
        settle();
        return findNamed<Gtk::Widget>(root(), name) != nullptr;
    }
    // Scrolls each list around `widget` until the widget is in sight, as a
    // person scrolls to a row before pressing it. A page just pushed is still
    // taking its size: a scroll set before its list knows its full height is
    // clamped back, so this waits until the widget shows whole.
    void bringIntoView(Gtk::Widget& widget) {
        settle();
        const bool shown = waitFor([&] {
            bool inSight = true;
            for (Gtk::Widget* up = widget.get_parent(); up; up = up->get_parent()) {
                auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(up);
                if (!scroller) continue;
                // Where the widget is in the list's visible part, scrolled as it is now.
                int x = 0, y = 0;
                if (!widget.translate_coordinates(*scroller, 0, 0, x, y)) continue;
                const double height = widget.get_allocated_height();
                if (y >= 0 && y + height <= scroller->get_allocated_height()) continue;
                inSight = false;
                auto adjustment = scroller->get_vadjustment();
                adjustment->set_value(std::clamp(adjustment->get_value() + y + height / 2 - scroller->get_allocated_height() / 2.0,
                                                 adjustment->get_lower(),
                                                 adjustment->get_upper() - adjustment->get_page_size()));
            }
            return inSight;
        });
        EXPECT_TRUE(shown) << "'" << widget.get_name() << "' never came into sight";
        settle();
    }
    // A hub row as a person presses it: the whole tile.
    // A page rebuilt meanwhile (a setting it shows changed) drops its old
    // rows: the tap aims at the row of the same key on the new page.
    void tapRow(const std::string& key) {
        Gtk::Button* button = nullptr;
        for (int look = 0; look < 5; ++look) {
            button = findNamed<Gtk::Button>(named<GroupedTile>(key), "tile");
            ASSERT_NE(button, nullptr) << key;
            if (test::settles(*button)) break;
        }
        bringIntoView(*button);
        ASSERT_TRUE(test::clickAt(*button)) << key;
        settle();
    }
    // A button of the screen or of an open sheet, pressed as a person does:
    // scrolled into sight, then a real click at its place.
    void pressNamed(const std::string& name) {
        auto& button = named<Gtk::Button>(name);
        bringIntoView(button);
        ASSERT_TRUE(test::clickAt(button)) << name;
        settle();
    }
    // A switch of the screen turned to `on` by a real click on it (so it
    // must show the other state first).
    void flipSwitch(const std::string& name, bool on) {
        auto& toggle = named<Gtk::Switch>(name);
        ASSERT_NE(toggle.get_active(), on) << name << " shows that state already";
        bringIntoView(toggle);
        ASSERT_TRUE(test::clickAt(toggle)) << name;
        settle();
        // Found again: the change may have built the page anew.
        EXPECT_EQ(named<Gtk::Switch>(name).get_active(), on) << name;
    }
    std::string rowText(const std::string& key, const std::string& part) {
        auto* label = findNamed<Gtk::Label>(named<GroupedTile>(key), part);
        return label ? std::string(label->get_text()) : std::string();
    }
    std::string title() {
        // The newest page's bar: the last one the router shows.
        std::string text;
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
            if (w.get_name() == "sub_page_title" && w.get_mapped()) text = static_cast<Gtk::Label&>(w).get_text();
            if (auto* c = dynamic_cast<Gtk::Container*>(&w))
                for (auto* child : c->get_children()) walk(*child);
        };
        settle();
        walk(root());
        return text;
    }
    void openHubFromHome() {
        // The home may still be taking its first songs in (the empty page
        // giving way to the list): pressed once it shows them, as a person does.
        ASSERT_TRUE(waitFor([&] {
            auto* button = findNamed<Gtk::Button>(root(), "home_settings");
            return button && button->get_mapped();
        }));
        paintFrames(2);
        ASSERT_TRUE(test::clickAt(named<Gtk::Button>("home_settings")));
        settle();
        ASSERT_EQ(router().location(), "/settings");
    }
    void wide() {
        window->resize(1200, 760);
        ASSERT_TRUE(waitFor([&] { return window->get_allocated_width() >= 1200; }));
        settle();
    }
    void shoot(const std::string& name) {
        settle();
        const char* binary = std::getenv("BRAMET_BINARY_DIR");
        const auto folder = std::filesystem::path(binary ? binary : ".") / "screenshots";
        std::filesystem::create_directories(folder);
        // Two frames: what the first layout asks for (a preview's height) is given by the second.
        paintFrames(2);
        const int w = window->get_allocated_width();
        const int h = window->get_allocated_height();
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window->gobj()), cr->cobj());
        surface->write_to_png((folder / ("settings_" + name + ".png")).string());
    }
    // Lets the window lay itself out and paint `count` frames through its
    // frame clock, as it does on screen. A layout forced from outside the
    // clock while the message layer was up left GDK's picture of the layers
    // out of step: the next real click on a row landed on the layer's window.
    void paintFrames(int count) {
        settle();
        auto* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window->gobj()));
        if (!clock) return;
        for (int frame = 0; frame < count; ++frame) {
            bool painted = false;
            const gulong id = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* done) { *done = true; }),
                                                       &painted);
            window->queue_draw();
            EXPECT_TRUE(waitFor([&] { return painted; })) << "the window painted no frame";
            g_signal_handler_disconnect(clock, id);
        }
        settle();
    }
    // The colour the window shows at a point of `widget` (x and y as
    // fractions of its size), as 0xRRGGBB.
    std::uint32_t colourAt(Gtk::Widget& widget, double fx, double fy) {
        paintFrames(1);
        int x = 0, y = 0;
        widget.translate_coordinates(*window, static_cast<int>(widget.get_allocated_width() * fx),
                                     static_cast<int>(widget.get_allocated_height() * fy), x, y);
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window->get_allocated_width(),
                                                   window->get_allocated_height());
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window->gobj()), cr->cobj());
        surface->flush();
        x = std::clamp(x, 0, surface->get_width() - 1);
        y = std::clamp(y, 0, surface->get_height() - 1);
        const unsigned char* p = surface->get_data() + y * surface->get_stride() + x * 4;  // B, G, R, A
        return (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    }
    static double luminance(std::uint32_t rgb) {
        return (0.2126 * ((rgb >> 16) & 0xFF) + 0.7152 * ((rgb >> 8) & 0xFF) + 0.0722 * (rgb & 0xFF)) / 255.0;
    }
    FeedbackSheet& sheet() { return named<FeedbackSheet>("feedback_sheet"); }
    void type(const std::string& text) {
        auto* view = findType<Gtk::TextView>(named<LabeledTextField>("feedback_message"));
        ASSERT_NE(view, nullptr);
        view->get_buffer()->set_text(text);
        settle();
    }
    std::string snack() { return scope().get(snackBarHostProvider).currentText(); }
    int hintsLeft() {
        int n = 0;
        for (const char* key : kHintKeys) n += preferences->containsKey(key) ? 1 : 0;
        return n;
    }

    test::TempDir dir;
    std::shared_ptr<PreferencesStore> preferences;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<AppStartUp> startUp;
};

}  // namespace bramet::settings_test
