#pragma once

// The frame of a settings screen: a floating scaffold with a sub-page bar and
// a body that follows the app settings: a spinner labelled "Loading..." while
// they load, "Error: " and the error's text when they failed, else the
// screen's content built from the current settings. The content is built
// again when the settings, the language or the theme change (and on what
// else the screen watches), so every text and colour follows at once.
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include <gtkmm/box.h>

#include "core/providers/subscriptions.hpp"
#include "core/theme/theme_controller.hpp"
#include "features/settings/domain/app_settings.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

class AppSettingsNotifier;
class Router;

struct SettingsPageDeps {
    AppSettingsNotifier& settings;
    AppMessages& messages;
    ThemeDataHolder& theme;
    Router& router;
    // The scope's lifetime: the holders above are used only while it lasts.
    std::weak_ptr<const void> scopeAlive;
};

class SettingsPage : public Gtk::Box {
public:
    using Title = std::function<std::string(const AppLocalizations&)>;

    // `followTheme`: the content paints theme colours of its own (badges) and
    // is built again on a theme change; otherwise the CSS recolours it.
    SettingsPage(SettingsPageDeps deps, std::string name, Title title, bool followTheme = false);
    // Leaving the screen stores what it changed at once.
    ~SettingsPage() override;

    // Builds the body now (tests, and a change that must show before the next frame).
    void rebuildNow();
    // The content's widget, if the settings are loaded.
    Gtk::Widget* content() const { return _content; }

protected:
    // The body for loaded settings: a managed widget.
    virtual Gtk::Widget* buildContent(const AppSettings& settings, const AppLocalizations& l10n) = 0;
    // New settings for a built content in the same language: true when the
    // content showed them itself (a slider being dragged must not be rebuilt).
    virtual bool refreshInPlace(const AppSettings& settings) { return false; }
    // A rebuild on the next idle: several changes in one turn rebuild once.
    void scheduleRebuild();
    const ThemeData* theme() const { return _deps.theme.get().get(); }

    SettingsPageDeps _deps;
    Subscriptions _subscriptions;

private:
    std::string _name;
    Title _title;
    Gtk::Widget* _scaffold = nullptr;
    Gtk::Widget* _content = nullptr;
    bool _rebuildQueued = false;
    // A change came while another page covered this one: built again when shown.
    bool _rebuildWhenShown = false;
    void onSettingsChanged();
    void rebuildIfQueued();
};

}  // namespace bramet
