#pragma once

// Applies the app's theme to a screen: one CSS provider at APPLICATION
// priority holding the active theme's colours, fonts and type scale, the
// dark-variant switch of the underlying GTK theme, and the ThemeData holder
// that cairo painters read. A switch is one CSS load; no page is rebuilt.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include <glibmm/refptr.h>

#include "core/providers/observable.hpp"
#include "core/theme/app_theme.hpp"
#include "core/theme/theme_selection.hpp"

namespace Gdk {
class Screen;
}
namespace Gtk {
class CssProvider;
}

namespace bramet {

using ThemeDataHolder = Observable<std::shared_ptr<const ThemeData>>;

class ThemeController {
public:
    explicit ThemeController(Glib::RefPtr<Gdk::Screen> screen);
    ~ThemeController();
    ThemeController(const ThemeController&) = delete;
    ThemeController& operator=(const ThemeController&) = delete;

    // Builds the four themes from the inputs and shows the one they select.
    void apply(const AppearanceInputs& inputs);

    const std::optional<AppearanceInputs>& inputs() const { return _inputs; }
    const ThemeSelection& selection() const { return _selection; }
    ThemeDataHolder& themeData() { return _theme; }
    // The CSS last loaded (for tests and the gallery).
    const std::string& css() const { return _css; }

private:
    Glib::RefPtr<Gdk::Screen> _screen;
    Glib::RefPtr<Gtk::CssProvider> _provider;
    std::optional<AppearanceInputs> _inputs;
    ThemeSelection _selection;
    ThemeDataHolder _theme;
    std::string _css;
};

}  // namespace bramet
