/*
 * A change in the settings or in the desktop's readings leads to refresh(), which works out the
 * whole look anew from the current values and stores it in _look; the change signal of _look then
 * runs apply(), which passes it to the theme controller and the messages. Since refresh() takes
 * nothing from the signals themselves, their order does not matter. Without a default screen the
 * desktop's readings and the theme are left out and just the language is set.
 */
#include "app/presentation/main_app.hpp"

#include <gtkmm/settings.h>

#include "core/presentation/app_lifecycle.hpp"
#include "core/providers/app_providers.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_locale.hpp"

namespace bramet {

MainApp::MainApp(ProviderScope& scope) : _scope(scope) {
    // Only a scope with a database has settings to read.
    try {
        _settings = scope.share(appSettingsProvider);
    } catch (const ProviderError&) {
        _settings.reset();
    }
    if (_settings) {
        _subscriptions += _settings->state().signalChanged().connect([this](const auto&) { refresh(); });
    }
    if (Gdk::Screen::get_default()) {
        // The desktop's readings: dark, high contrast, accent and contrast level.
        auto& desktop = scope.get(systemAppearanceProvider);
        _subscriptions += desktop.prefersDark().signalChanged().connect([this](bool) { refresh(); });
        _subscriptions += desktop.highContrast().signalChanged().connect([this](bool) { refresh(); });
        _subscriptions += scope.get(systemAccentColorProvider).color().signalChanged().connect(
            [this](const auto&) { refresh(); });
        _subscriptions += scope.get(systemContrastLevelProvider).level().signalChanged().connect(
            [this](const auto&) { refresh(); });
        // Back at the front: the desktop may have changed its accent or contrast.
        _subscriptions += scope.get(appLifecycleProvider).state().signalChanged().connect([this](AppLifecycleState state) {
            if (state != AppLifecycleState::resumed) return;
            // Forgotten before refresh(), whose ensureRead() is what asks for the accent again,
            // and that only while the system palette is chosen.
            _scope.get(systemAccentColorProvider).forget();
            _scope.get(systemContrastLevelProvider).refresh();
            refresh();
        });
    }
    _subscriptions += _look.signalChanged().connect(sigc::mem_fun(*this, &MainApp::apply));
    refresh();
    // Called once by hand: when refresh() ends with a look equal to the default one there may be
    // no change to signal, yet theme and language must still be set.
    apply(_look.get());
}

void MainApp::refresh() {
    // No settings in the scope counts as still loading, which gives the default look.
    auto settings = _settings ? _settings->state().get() : AsyncValue<AppSettings>::loading();
    AppearanceInputs desktop;
    if (Gdk::Screen::get_default()) {
        auto& readings = _scope.get(systemAppearanceProvider);
        auto& accent = _scope.get(systemAccentColorProvider);
        desktop.systemDark = readings.prefersDark().get();
        desktop.systemHighContrast = readings.highContrast().get();
        desktop.systemAccent = accent.color().get();
        desktop.systemContrast = _scope.get(systemContrastLevelProvider).level().get();
        // The accent is asked for only when the system palette is chosen.
        if (settings.value() && settings.value()->colorPalette == AppColorPalette::system) accent.ensureRead();
    }
    _look.set(resolveMainAppLook(settings, desktop, systemLanguageNames()));
}

void MainApp::apply(const MainAppLook& look) {
    if (Gdk::Screen::get_default()) _scope.get(themeControllerProvider).apply(look.appearance);
    _scope.get(appMessagesProvider).setLocale(look.locale);
}

void MainApp::attach(Gtk::Window& window) { window.set_title(kAppTitle); }

}  // namespace bramet
