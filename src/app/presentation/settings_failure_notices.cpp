/*
 * Turns two failure signals, of the app settings and of the preferences, into a message bar. Each
 * handler picks the text in the language current at that moment and hands show() the action to
 * repeat, if there is one; show() then leaves the bar to the host and its timer.
 */
#include "app/presentation/settings_failure_notices.hpp"

#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

std::string readFailed(const AppLocalizations& l) {
    return pick(l, {"Your settings could not be read. Changes you make now may not be kept.",
                    "No se pudieron leer tus ajustes. Puede que los cambios que hagas ahora no se guarden.",
                    "Impossibile leggere le impostazioni. Le modifiche fatte ora potrebbero non essere salvate."});
}
std::string saveFailed(const AppLocalizations& l) {
    return pick(l, {"Your settings could not be saved: the change lasts only until you close the app.",
                    "No se pudieron guardar tus ajustes: el cambio dura solo hasta que cierres la app.",
                    "Impossibile salvare le impostazioni: la modifica vale solo finché non chiudi l'app."});
}
std::string retryLabel(const AppLocalizations& l) { return pick(l, {"Retry", "Reintentar", "Riprova"}); }

}  // namespace

SettingsFailureNotices::SettingsFailureNotices(ProviderScope& scope) : _scope(scope) {
    // The message hosts are fetched when there is something to say: built
    // here, they would outlive (and call into) holders built after them.
    if (scope.exists(appSettingsProvider)) {
        auto& settings = scope.get(appSettingsProvider);
        _settingsFailed = settings.signalStoreFailed().connect([this, &settings](AppSettingsNotifier::StoreFailure failure) {
            const auto& l = _scope.get(appMessagesProvider).current();
            // An empty function means no Retry button: retrySave() repeats a save and would not
            // help a failed read.
            if (failure == AppSettingsNotifier::StoreFailure::read) return show(readFailed(l), {});
            show(saveFailed(l), [&settings] { settings.retrySave(); });
        });
    }
    auto& preferences = scope.get(preferenceWriteFailuresProvider);
    _preferenceFailed = preferences.signalFailed().connect([this, &preferences] {
        show(saveFailed(_scope.get(appMessagesProvider).current()), [&preferences] { preferences.retry(); });
    });
}

void SettingsFailureNotices::show(const std::string& text, std::function<void()> retry) {
    auto& snacks = _scope.get(snackBarHostProvider);
    // One word is enough: the same failure again adds no bar while it shows.
    if (snacks.currentText() == text) return;
    // Eight seconds, to leave time to read the sentence and reach the button.
    SnackBar bar{.text = text, .duration = std::chrono::milliseconds(8000)};
    // Without an action the label stays unset too, so the bar has text alone.
    if (retry) {
        bar.actionLabel = retryLabel(_scope.get(appMessagesProvider).current());
        bar.onAction = std::move(retry);
    }
    showAutoSnackBar(snacks, _scope.get(timerSourceProvider), std::move(bar));
}

// Both handlers are lambdas over `this`, which sigc++ cannot follow, while the settings and
// preferences may live on: without this a later failure would call a destroyed object.
SettingsFailureNotices::~SettingsFailureNotices() {
    _settingsFailed.disconnect();
    _preferenceFailed.disconnect();
}

}  // namespace bramet
