#pragma once

// ImportUi over the app's root overlay: the progress dialog and the
// messages of imports (a snack bar with an optional action), in the current
// language. `mounted` follows the screen that started the import. Main
// thread only.

#include <memory>
#include <optional>

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include "core/providers/provider_scope.hpp"
#include "features/import/application/import_ui.hpp"
#include "features/import/presentation/widgets/import_sheet_host.hpp"

namespace bramet {

class AppMessages;

// The import messages of one window: one snack bar at a time, above the
// pages, outliving the sheet or screen that asked for it.
class ImportSnackHost {
public:
    explicit ImportSnackHost(RootOverlay& overlay) : _overlay(overlay) {}
    ~ImportSnackHost() { drop(); }
    ImportSnackHost(const ImportSnackHost&) = delete;
    ImportSnackHost& operator=(const ImportSnackHost&) = delete;

    void show(const std::string& text, std::chrono::milliseconds duration, std::optional<ImportSnackAction> action);
    void drop();
    // The message shown now, empty when none.
    std::string current() const { return _snack ? _text : std::string(); }

private:
    RootOverlay& _overlay;
    Gtk::Box* _snack = nullptr;
    std::string _text;
    sigc::connection _timer;
};

extern const Provider<ImportSnackHost> importSnackHostProvider;

class GtkImportUi final : public ImportUi {
public:
    // `alive` expires when the screen that started the import goes.
    GtkImportUi(ProviderScope& scope, std::weak_ptr<void> alive);
    ~GtkImportUi() override;

    bool mounted() const override { return !_alive.expired(); }
    std::string languageCode() const override;
    void showMessage(const std::string& text, std::chrono::milliseconds duration,
                     std::optional<ImportSnackAction> action) override;
    void showProgress(const std::string& message) override;
    void showLiveProgress(std::shared_ptr<Observable<std::string>> message) override;
    void closeProgress() override;

private:
    RootOverlay& _overlay;
    WindowKeys& _keys;
    AppMessages& _messages;
    std::weak_ptr<void> _alive;
    ImportSnackHost& _snacks;
    std::unique_ptr<ImportProgressDialog> _progress;
};

}  // namespace bramet
