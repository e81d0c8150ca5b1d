/*
 * Turns failed setlist actions into snack bar texts and log lines. The shown sentence comes from
 * errorSentence in the current language, while errorText supplies the wording for the log. A
 * failure that has to travel on as text goes through setlistFailureSentence first and then the
 * string overload of showSetlistError, which adds the prefix itself, so the sentence must arrive
 * without one.
 */
#include "features/setlists/presentation/utils/setlist_feedback.hpp"

#include "core/logging/app_logger.hpp"
#include "core/presentation/storage_error_texts.hpp"
#include "core/utils/error_text.hpp"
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

// Leaves nothing in the log, unlike its neighbours; showSetlistError logs the error itself before
// calling it.
std::string setlistErrorText(ProviderScope& scope, const std::exception_ptr& error) {
    const auto& l10n = scope.get(appMessagesProvider).current();
    return errorPrefix(l10n) + errorSentence(error, l10n.localeName());
}

std::string setlistFailureSentence(ProviderScope& scope, const std::exception_ptr& error) {
    // When the result is passed on to the string overload, the log gets two lines: the error's own
    // text here and the shown sentence there.
    AppLogger::error("setlist action failed: " + errorText(error), "Setlists");
    return errorSentence(error, scope.get(appMessagesProvider).current().localeName());
}

void showSetlistError(ProviderScope& scope, const std::exception_ptr& error) {
    AppLogger::error("setlist action failed: " + errorText(error), "Setlists");
    showSetlistMessage(scope, setlistErrorText(scope, error), std::chrono::seconds(4));
}

void showSetlistError(ProviderScope& scope, const std::string& sentence) {
    AppLogger::error("setlist action failed: " + sentence, "Setlists");
    showSetlistMessage(scope, errorPrefix(scope.get(appMessagesProvider).current()) + sentence,
                       std::chrono::seconds(4));
}

}  // namespace bramet
