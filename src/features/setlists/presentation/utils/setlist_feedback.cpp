#include "features/setlists/presentation/utils/setlist_feedback.hpp"

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

std::string errorPrefix(const AppLocalizations& l10n) { return pick(l10n, {"Error: ", "Error: ", "Errore: "}); }

void showSetlistMessage(ProviderScope& scope, const std::string& text, std::chrono::milliseconds duration) {
    showAutoSnackBar(scope.get(snackBarHostProvider), scope.get(timerSourceProvider),
                     SnackBar{.text = text, .duration = duration});
}

void showSetlistError(ProviderScope& scope, const std::string& errorText) {
    AppLogger::error("setlist action failed: " + errorText, "Setlists");
    showSetlistMessage(scope, errorPrefix(scope.get(appMessagesProvider).current()) + errorText,
                       std::chrono::seconds(4));
}

}  // namespace bramet
