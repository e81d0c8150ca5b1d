#include "core/theme/theme_controller.hpp"

#include <gtkmm/cssprovider.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include "core/logging/app_logger.hpp"
#include "core/theme/theme_css.hpp"

namespace bramet {

namespace {

// The controller whose provider stands on top of the screen's providers at
// APPLICATION priority. Of two providers at one priority GTK takes the one
// added last, whatever was loaded into either since.
constexpr const char* kThemeControllerOwnerKey = "bramet-theme-owner";

const void* themeControllerOwner(const Glib::RefPtr<Gdk::Screen>& screen) {
    return g_object_get_data(G_OBJECT(screen->gobj()), kThemeControllerOwnerKey);
}

void setThemeControllerOwner(const Glib::RefPtr<Gdk::Screen>& screen, const void* owner) {
    g_object_set_data(G_OBJECT(screen->gobj()), kThemeControllerOwnerKey, const_cast<void*>(owner));
}

}  // namespace

ThemeController::ThemeController(Glib::RefPtr<Gdk::Screen> screen)
    : _screen(std::move(screen)),
      _provider(Gtk::CssProvider::create()),
      _theme(AppTheme::theme(ThemeInputs{})) {
    Gtk::StyleContext::add_provider_for_screen(_screen, _provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    setThemeControllerOwner(_screen, this);
}

ThemeController::~ThemeController() {
    Gtk::StyleContext::remove_provider_for_screen(_screen, _provider);
    if (themeControllerOwner(_screen) == this) setThemeControllerOwner(_screen, nullptr);
}

void ThemeController::apply(const AppearanceInputs& inputs) {
    if (_inputs == inputs) return;
    _inputs = inputs;
    _selection = selectThemes(inputs);
    // The other three themes are made now too, so a later switch between them
    // finds them ready.
    for (const ThemeInputs* each : {&_selection.light, &_selection.dark, &_selection.highContrastLight,
                                    &_selection.highContrastDark}) {
        AppTheme::theme(*each);
    }
    std::shared_ptr<const ThemeData> active = AppTheme::theme(_selection.active());

    std::string css = ThemeCss::render(*active);
    if (css != _css) {
        try {
            _provider->load_from_data(css);
            _css = std::move(css);
        } catch (const Glib::Error& error) {
            AppLogger::error("Theme CSS did not load: " + std::string(error.what()), std::string_view("Theme"));
        }
    }
    // Two apps in one process (two libraries side by side) share the screen:
    // the theme chosen last is the one drawn, so its provider goes back on
    // top. With a single controller this never runs after the first one.
    if (themeControllerOwner(_screen) != this) {
        Gtk::StyleContext::remove_provider_for_screen(_screen, _provider);
        Gtk::StyleContext::add_provider_for_screen(_screen, _provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        setThemeControllerOwner(_screen, this);
    }
    // Widgets we do not style (scroll bars, entries, menus) follow the
    // underlying GTK theme's own dark variant. Setting the flag makes GTK
    // parse its whole theme again even when the value stays (tens of
    // milliseconds, on the way to the first frame), so only a change sets it.
    if (auto settings = Gtk::Settings::get_for_screen(_screen)) {
        auto preferDark = settings->property_gtk_application_prefer_dark_theme();
        if (preferDark.get_value() != active->isDark()) preferDark = active->isDark();
    }
    _theme.set(std::move(active));
}

}  // namespace bramet
