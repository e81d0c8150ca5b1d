#pragma once

// The About screen (version, privacy and diagnostics switches, resources),
// the licences list and one package's licence texts. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "core/providers/provider_scope.hpp"
#include "core/router/route_state.hpp"
#include "features/about/domain/package_licenses.hpp"
#include "features/settings/presentation/widgets/settings_page.hpp"

namespace Gtk {
class Widget;
}

namespace bramet {

class UrlLauncher;

// Opens an http(s) address in the browser; false when nothing opened it.
extern const Provider<UrlLauncher> aboutUrlLauncherProvider;

class AboutView : public SettingsPage {
public:
    AboutView(ProviderScope& scope, SettingsPageDeps deps);
    ~AboutView() override;

protected:
    Gtk::Widget* buildContent(const AppSettings& settings, const AppLocalizations& l10n) override;

private:
    void launch(const std::string& url);
    void updateCrashReporting(bool enabled);

    ProviderScope& _scope;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class LicensesView : public SettingsPage {
public:
    LicensesView(ProviderScope& scope, SettingsPageDeps deps);

protected:
    Gtk::Widget* buildContent(const AppSettings& settings, const AppLocalizations& l10n) override;

private:
    ProviderScope& _scope;
};

class LicenseDetailView : public SettingsPage {
public:
    LicenseDetailView(PackageLicenses package, SettingsPageDeps deps);

    const std::vector<LicenseBlock>& blocks() const { return _blocks; }

protected:
    Gtk::Widget* buildContent(const AppSettings& settings, const AppLocalizations& l10n) override;

private:
    PackageLicenses _package;
    std::vector<LicenseBlock> _blocks;
};

// " licenses" after a count of more than one; none for one.
std::string licenseCountText(std::size_t count, const AppLocalizations& l10n);

Gtk::Widget* buildAboutRoutePage(const RouteState& state, ProviderScope& scope);
Gtk::Widget* buildLicensesRoutePage(const RouteState& state, ProviderScope& scope);
Gtk::Widget* buildLicenseDetailRoutePage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
