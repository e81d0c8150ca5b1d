#pragma once

// Turns the app settings into the app's look and language: watches the
// settings and keeps the theme controller (CSS, GTK's dark variant, the
// ThemeData painters read) and the messages holder in step. Built by the app
// root; it reads nothing when the scope has no database (the look then stays
// at its defaults). Main thread only.

#include <memory>

#include <gdkmm/screen.h>
#include <gtkmm/window.h>

#include "app/presentation/main_app_look.hpp"
#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/providers/subscriptions.hpp"
#include "core/theme/theme_providers.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

inline constexpr const char* kAppTitle = "Bramet";
// The state-restoration scope's name (restoration is kept in memory).
inline constexpr const char* kRestorationScope = "bramet";

class MainApp {
public:
    explicit MainApp(ProviderScope& scope);
    MainApp(const MainApp&) = delete;
    MainApp& operator=(const MainApp&) = delete;

    Observable<MainAppLook>& look() { return _look; }

    // Gives the window the app's title.
    void attach(Gtk::Window& window);

private:
    void refresh();
    void apply(const MainAppLook& look);

    ProviderScope& _scope;
    Observable<MainAppLook> _look;
    Subscriptions _subscriptions;
    std::shared_ptr<class AppSettingsNotifier> _settings;
};

inline const Provider<MainApp> mainAppProvider{"mainApp",
                                               [](ProviderScope& s) { return std::make_shared<MainApp>(s); }};

}  // namespace bramet
