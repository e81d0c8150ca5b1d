// "Update Bramet" of the library-online card: an AppImage asks its update
// manifest and opens the newer build's download; any other build, or an
// AppImage already at the newest build, opens the app's listing.

#include "features/sync/presentation/sync_update_opener.hpp"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "core/utils/outside_links.hpp"
#include "features/app_updates/domain/desktop_update_service.hpp"
#include "features/app_updates/presentation/app_updates_providers.hpp"
#include "features/listening/presentation/open_media_link.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

Task<bool> syncUpdateOpen(std::shared_ptr<DesktopUpdateService> updates, std::shared_ptr<UrlLauncher> launcher,
                          bool selfUpdating) {
    if (!launcher) co_return false;
    std::string address(StoreLinks::playListing);
    if (selfUpdating && updates) {
        auto checking = updates->check();
        if (const auto entry = co_await checking) address = entry->url.toString();
    }
    auto opening = launcher->launch(address);
    co_return co_await opening;
}

}  // namespace

std::string syncUpdateNotOpenedText(const AppLocalizations& l10n) {
    return pick(l10n, {"Couldn't open the update.", "No he podido abrir la actualización.",
                       "Non sono riuscito ad aprire l'aggiornamento."});
}

const Provider<SyncUpdateOpener> syncUpdateOpenerProvider{"syncUpdateOpener", [](ProviderScope& scope) {
    std::shared_ptr<DesktopUpdateService> updates;
    std::shared_ptr<UrlLauncher> launcher;
    try {
        updates = scope.share(desktopUpdateServiceProvider);
        launcher = scope.share(updateUrlLauncherProvider);
    } catch (const std::exception&) {
        // A scope without the platform's channels opens nothing.
    }
    const auto environment = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const bool selfUpdating = detectDesktopDistribution(environment).has_value();
    return std::make_shared<SyncUpdateOpener>(
        [updates, launcher, selfUpdating] { return syncUpdateOpen(updates, launcher, selfUpdating); });
}};

}  // namespace bramet
