/*
 * Shows an import's progress and messages through hosts looked up once from the provider scope.
 * `_progress` holds the one open dialog: both ways of showing replace it, and `closeProgress` or
 * the destruction of this object drops it. The language is read at the moment of showing.
 */
#include "features/import/presentation/gtk_import_ui.hpp"

#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/observable.hpp"
#include "features/import/domain/import_texts.hpp"
#include "features/import/presentation/widgets/import_progress_dialog.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

GtkImportUi::GtkImportUi(ProviderScope& scope, std::weak_ptr<void> alive)
    : _sheets(scope.get(sheetHostProvider)),
      _snacks(scope.get(snackBarHostProvider)),
      _timers(scope.get(timerSourceProvider)),
      _messages(scope.get(appMessagesProvider)),
      _alive(std::move(alive)) {}

// Defined here, where `ImportProgressDialog` is complete; the header only declares it, and
// `unique_ptr` needs the full type to delete it.
GtkImportUi::~GtkImportUi() = default;

std::string GtkImportUi::languageCode() const { return _messages.current().localeName(); }

std::optional<ImportProgressCancel> GtkImportUi::cancelOf(std::function<void()> onCancel) const {
    // An empty callback gives no cancel at all, rather than one that does nothing.
    if (!onCancel) return std::nullopt;
    return ImportProgressCancel{ImportTexts(languageCode()).cancel(), std::move(onCancel)};
}

void GtkImportUi::showProgress(const std::string& message, std::function<void()> onCancel) {
    // One at a time: a new one replaces the one shown.
    _progress.reset();
    _progress = ImportProgressDialog::show(_sheets, message, cancelOf(std::move(onCancel)));
}

void GtkImportUi::showLiveProgress(std::shared_ptr<Observable<std::string>> message, std::function<void()> onCancel) {
    // Dropped first: assigning alone would build the new dialog while the old one still stands.
    _progress.reset();
    _progress = ImportProgressDialog::showLive(_sheets, std::move(message), cancelOf(std::move(onCancel)));
}

void GtkImportUi::closeProgress() { _progress.reset(); }

void GtkImportUi::showMessage(const std::string& text, std::chrono::milliseconds duration,
                              std::optional<ImportSnackAction> action) {
    SnackBar bar{.text = text, .duration = duration};
    if (action) {
        bar.actionLabel = action->label;
        bar.onAction = action->run;
    }
    showAutoSnackBar(_snacks, _timers, std::move(bar));
}

}  // namespace bramet
