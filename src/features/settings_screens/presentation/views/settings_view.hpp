#pragma once

// The settings hub ("/settings"): every settings screen, the feedback sheet
// and the reset of the one-time gesture hints, in three groups of rows. The
// Language row names the chosen language; the Backup and devices row says
// how the library is kept in step. Main thread only.

#include <functional>
#include <memory>

#include "core/providers/provider_scope.hpp"
#include "core/providers/timer_source.hpp"
#include "core/router/route_state.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "features/settings/presentation/widgets/settings_page.hpp"

namespace bramet {

class PreferencesStore;
class SnackBarHost;

Gtk::Widget* buildSettingsRoutePage(const RouteState& state, ProviderScope& scope);

// The subtitle of the Language row for a stored code (absent: the system's).
std::string languageRowSubtitle(const AppLocalizations& l10n, const std::optional<std::string>& localeCode);

class SettingsView : public SettingsPage {
public:
    struct Deps {
        SettingsPageDeps page;
        SyncController& sync;
        std::shared_ptr<SyncClock> clock;
        SnackBarHost& snackBars;
        TimerSource& timers;
        std::shared_ptr<PreferencesStore> preferences;
        std::function<void()> openFeedback;
    };

    explicit SettingsView(Deps deps);
    ~SettingsView() override;

    // "Reset gesture hints": the row's action.
    void resetGestureHints();

protected:
    Gtk::Widget* buildContent(const AppSettings& settings, const AppLocalizations& l10n) override;

private:
    Deps _hub;
    // The backup row's subtitle as last built.
    std::string _backupSubtitle;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    // Counts the times the hub left the screen: it is kept between visits.
    int _visit = 0;
};

}  // namespace bramet
