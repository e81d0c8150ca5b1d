#include "core/presentation/main_app.hpp"

#include <gtkmm/settings.h>

#include "core/providers/app_providers.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_locale.hpp"

namespace bramet {

namespace {

// GTK's own dark preference as the desktop set it, before the app changed it.
bool systemPrefersDark() {
    static const bool initial = [] {
        auto settings = Gtk::Settings::get_default();
        return settings && settings->property_gtk_application_prefer_dark_theme().get_value();
    }();
    return initial;
}

}  // namespace

MainApp::MainApp(ProviderScope& scope) : _scope(scope) {
    systemPrefersDark();
    // Only a scope with a database has settings to read.
    try {
        _settings = scope.share(appSettingsProvider);
    } catch (const ProviderError&) {
        _settings.reset();
    }
    if (_settings) {
        _subscriptions += _settings->state().signalChanged().connect([this](const auto&) { refresh(); });
    }
    _subscriptions += _look.signalChanged().connect(sigc::mem_fun(*this, &MainApp::apply));
    refresh();
    apply(_look.get());
}

void MainApp::refresh() {
    auto settings = _settings ? _settings->state().get() : AsyncValue<AppSettings>::loading();
    // This platform gives no accent colour and no contrast level.
    AppearanceInputs desktop;
    desktop.systemDark = systemPrefersDark();
    _look.set(resolveMainAppLook(settings, desktop, systemLanguageNames()));
}

void MainApp::apply(const MainAppLook& look) {
    if (Gdk::Screen::get_default()) _scope.get(themeControllerProvider).apply(look.appearance);
    _scope.get(appMessagesProvider).setLocale(look.locale);
}

void MainApp::attach(Gtk::Window& window) { window.set_title(kAppTitle); }

}  // namespace bramet
