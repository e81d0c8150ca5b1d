#pragma once

// The language screen ("/settings/language"): the system's language,
// English, Spanish or Italian, the stored one marked; a tap switches every
// screen at once. Under the list, a card inviting help with translations
// opens the feedback sheet on a translation note. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "core/providers/provider_scope.hpp"
#include "core/router/route_state.hpp"
#include "features/settings/presentation/widgets/settings_page.hpp"

namespace bramet {

Gtk::Widget* buildSettingsLanguageRoutePage(const RouteState& state, ProviderScope& scope);

struct LanguageOption {
    std::string label;
    std::optional<std::string> code;  // none: follow the system
    std::string key;                  // widget name
};

// The four choices in order, "System" in the current language and the others in their own.
std::vector<LanguageOption> languageOptions(const AppLocalizations& l10n);
// Whether the option with `code` is the stored choice ("fr" selects none).
bool isSelectedLanguage(const std::optional<std::string>& code, const std::optional<std::string>& stored);

class SettingsLanguageView : public SettingsPage {
public:
    SettingsLanguageView(SettingsPageDeps deps, std::function<void()> openTranslationFeedback);

protected:
    Gtk::Widget* buildContent(const AppSettings& settings, const AppLocalizations& l10n) override;

private:
    std::function<void()> _openTranslationFeedback;
};

}  // namespace bramet
