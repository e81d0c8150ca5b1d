#pragma once

// The general settings screen ("/settings/appearance"): theme, colours and
// contrast, font, the home screen's two cards, counting of play time, and
// covers with the batch search for missing ones. Every row writes through
// the settings holder, so the whole app changes look at once. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/router/route_state.hpp"
#include "features/settings/presentation/widgets/settings_page.hpp"

namespace bramet {

class BatchCoverFetchNotifier;

Gtk::Widget* buildSettingsAppearanceRoutePage(const RouteState& state, ProviderScope& scope);

// "Bramet", "Lavender", ... in the current language.
std::string colorPaletteLabel(const AppLocalizations& l10n, AppColorPalette palette);
// The palette label, then " · " and the contrast label unless the contrast follows the system.
std::string colorsRowSubtitle(const AppLocalizations& l10n, AppColorPalette palette, AppContrastMode contrast);
std::string themeModeLabel(const AppLocalizations& l10n, AppThemeMode mode);
std::string fontFamilyLabel(const AppLocalizations& l10n, AppFontFamily family);

class SettingsAppearanceView : public SettingsPage {
public:
    struct Deps {
        SettingsPageDeps page;
        SheetHost& sheets;
        BatchCoverFetchNotifier* covers = nullptr;  // none: the batch row is left out
        std::function<void()> openColors;
    };

    explicit SettingsAppearanceView(Deps deps);

    void openThemePicker();
    void openFontPicker();

protected:
    Gtk::Widget* buildContent(const AppSettings& settings, const AppLocalizations& l10n) override;
    // A new theme, palette, contrast or font changes only a subtitle: the rows stay.
    bool refreshInPlace(const AppSettings& settings) override;

private:
    Gtk::Widget* missingCoversTile(const AppLocalizations& l10n);

    Deps _appearance;
    std::optional<AppSettings> _shown;
};

}  // namespace bramet
