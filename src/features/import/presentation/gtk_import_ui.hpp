#pragma once

// ImportUi over the window's shared hosts: the progress dialog on the sheet
// host, the messages of imports (with an optional action) on the snack-bar
// host, in the current language. `mounted` follows the screen that started
// the import. Main thread only.

#include <memory>
#include <optional>

#include "core/providers/provider_scope.hpp"
#include "features/import/application/import_ui.hpp"

namespace bramet {

class AppMessages;
class ImportProgressDialog;
struct ImportProgressCancel;
class SheetHost;
class SnackBarHost;
class TimerSource;

class GtkImportUi final : public ImportUi {
public:
    // `alive` expires when the screen that started the import goes.
    GtkImportUi(ProviderScope& scope, std::weak_ptr<void> alive);
    ~GtkImportUi() override;

    bool mounted() const override { return !_alive.expired(); }
    std::string languageCode() const override;
    void showMessage(const std::string& text, std::chrono::milliseconds duration,
                     std::optional<ImportSnackAction> action) override;
    void showProgress(const std::string& message, std::function<void()> onCancel = {}) override;
    void showLiveProgress(std::shared_ptr<Observable<std::string>> message,
                          std::function<void()> onCancel = {}) override;
    void closeProgress() override;

private:
    std::optional<ImportProgressCancel> cancelOf(std::function<void()> onCancel) const;

    SheetHost& _sheets;
    SnackBarHost& _snacks;
    TimerSource& _timers;
    AppMessages& _messages;
    std::weak_ptr<void> _alive;
    std::unique_ptr<ImportProgressDialog> _progress;
};

}  // namespace bramet
