#pragma once

// The desktop's light or dark preference and whether it uses a high-contrast
// GTK theme. Dark comes from the settings portal's colour scheme (asked with a
// time limit, never starting the portal), else from a dark GTK theme name
// ("Adwaita-dark", GTK_THEME=Adwaita:dark) or the desktop's own
// gtk-application-prefer-dark-theme. Both follow live changes.
// Main thread only.

#include <memory>
#include <string_view>

#include <glibmm/refptr.h>

#include "core/providers/observable.hpp"

namespace Gtk {
class Settings;
}

namespace bramet {

class SystemAppearance {
public:
    SystemAppearance();
    ~SystemAppearance();
    SystemAppearance(const SystemAppearance&) = delete;
    SystemAppearance& operator=(const SystemAppearance&) = delete;

    Observable<bool>& prefersDark() { return _dark; }
    Observable<bool>& highContrast() { return _highContrast; }

    // A GTK theme name (or GTK_THEME value) read as dark, and as high contrast.
    static bool isDarkThemeName(std::string_view name);
    static bool isHighContrastThemeName(std::string_view name);

    // The portal's answer: 1 prefers dark, 2 prefers light, 0 no preference.
    void setPortalScheme(unsigned scheme);

private:
    void readGtkTheme();
    void askPortal();
    void update();

    Glib::RefPtr<Gtk::Settings> _settings;
    Observable<bool> _dark{false};
    Observable<bool> _highContrast{false};
    bool _preferDarkSetting = false;
    bool _themeDark = false;
    int _portalScheme = -1;  // -1: no answer
    unsigned _signal = 0;
    void* _bus = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
