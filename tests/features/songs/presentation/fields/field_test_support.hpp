/*
 * Builds a GTK window with stub settings and a fake timer source, then lends its parts to widget
 * tests. The constructor stacks content under a sheet overlay, sets the snack bars below that,
 * shows everything and settles the main loop, so a test starts from a laid-out window. Tests add
 * widgets to content, pass deps() to the code under test, and look widgets up by name. Changes of
 * look or size settle before they return, so the next check sees the finished layout.
 */
#pragma once

// A window for the field sheets and suggestions: a sheet host over a snack
// bar host, app settings read at once, a theme switchable between light,
// dark and ink, and pictures of what shows.

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <cairo.h>
#include <cstdlib>
#include <filesystem>

#include <memory>
#include <string>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_controller.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/songs/presentation/fields/field_sheet_deps.hpp"
#include "features/settings/data/app_settings_repository.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_messages.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"

namespace bramet::test {

// Both callbacks run before the call returns, so nobody has to pump a main loop for settings.
// Saves report success but store nothing: a later get still gives the constructor's value.
class ReadySettings final : public AppSettingsRepository {
public:
    explicit ReadySettings(AppSettings settings) : _settings(std::move(settings)) {}
    void get(GetDone done) override { done(_settings, nullptr); }
    void save(AppSettings, Done done) override { done(nullptr); }
    void saveDeviceIdentity(std::string, std::string, Done done) override { done(nullptr); }

private:
    AppSettings _settings;
};

enum class Look { light, dark, ink };

struct FieldWindow {
    // Inside the initializer list, settings means the parameter, which is moved into the
    // repository before the member of that name exists. The clock is a constant, so no test
    // depends on the real date.
    explicit FieldWindow(std::string locale = "en", AppSettings settings = AppSettings::defaults(), int width = 420,
                         int height = 760)
        : messages(std::move(locale)),
          settings(std::make_shared<ReadySettings>(std::move(settings)), timers,
                   [] { return DateTime::local(DateTime::Microseconds(std::chrono::seconds(1'800'000'000))); }),
          theme(Gdk::Screen::get_default()) {
        // A function-local static registers the fonts once per process, on the first window built,
        // however many windows follow.
        static const bool fonts = registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
        (void)fonts;
        setLook(Look::light);
        // As the app's root has them: the screen, with the sheets over it and the bars under.
        root.add(content);
        root.add_overlay(sheets);
        page.pack_start(root, Gtk::PACK_EXPAND_WIDGET);
        page.pack_start(snackBars, Gtk::PACK_SHRINK);
        window.add(page);
        window.set_default_size(width, height);
        window.show_all();
        // The first settle lets the shown window get its size before it is activated; the second
        // handles what activation queued.
        settle();
        activateWindow(window);
        settle();
    }
    ~FieldWindow() {
        *alive = false;
        // The next test starts light, whatever this one showed.
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    }

    void setLook(Look look) {
        AppearanceInputs inputs;
        inputs.mode = look == Look::dark ? AppThemeMode::dark : AppThemeMode::light;
        // Ink is the mono palette in light mode, so exactly one of the three looks sets dark mode.
        inputs.palette = look == Look::ink ? AppColorPalette::mono : AppColorPalette::bramet;
        theme.apply(inputs);
        settle();
    }

    // The result carries addresses of this window's members, so it must not outlive the
    // FieldWindow.
    FieldSheetDeps deps() { return {sheets, messages, &snackBars, &timers, &settings, &theme.themeData()}; }

    Gtk::Widget& find(const std::string& name) {
        Gtk::Widget* found = findByName(window, name);
        EXPECT_NE(found, nullptr) << name;
        // The expectation above records the missing name; the throw is still needed because a
        // reference cannot be returned for nothing.
        if (!found) throw std::runtime_error("no widget " + name);
        return *found;
    }
    bool has(const std::string& name) {
        Gtk::Widget* found = findByName(window, name);
        // is_visible also asks the parents, so a widget inside a hidden container counts as
        // absent.
        return found && found->is_visible();
    }

    void resize(int width, int height) {
        window.resize(width, height);
        settle();
    }

    // <build>/screenshots/fields/<name>[@2x].png, for a person to look at.
    void shoot(const std::string& name) {
        settle();
        const int w = window.get_allocated_width();
        const int h = window.get_allocated_height();
        const int scale = window.get_scale_factor();
        // The surface is sized in device pixels while drawing stays in window units: 420 by 760 at
        // scale 2 gives 840 by 1520 pixels.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * scale, h * scale);
        cairo_surface_set_device_scale(surface, scale, scale);
        cairo_t* cr = cairo_create(surface);
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr);
        cairo_destroy(cr);
        const char* binary = std::getenv("BRAMET_BINARY_DIR");
        auto dir = std::filesystem::path(binary ? binary : ".") / "screenshots" / "fields";
        std::filesystem::create_directories(dir);
        auto file = dir / (name + (scale > 1 ? "@" + std::to_string(scale) + "x" : std::string()) + ".png");
        EXPECT_EQ(cairo_surface_write_to_png(surface, file.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(surface);
    }

    // Members are built in this order and destroyed in reverse, so timers must stay above
    // settings, which is constructed with it. A holder of a copy of this pointer can still read
    // false after the window is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    FakeTimerSource timers;
    AppMessages messages;
    AppSettingsNotifier settings;
    ThemeController theme;
    Gtk::Window window;
    Gtk::Box page{Gtk::ORIENTATION_VERTICAL};
    Gtk::Overlay root;
    Gtk::Box content{Gtk::ORIENTATION_VERTICAL};  // what a test puts on screen
    SheetHost sheets;
    SnackBarHost snackBars;
};

}  // namespace bramet::test
