#pragma once

// The Google Drive sheet of the backup page: connect the account, see who is
// connected, choose Wi-Fi-only uploads, disconnect. It follows the cloud
// backup holder and the app settings while open. Main thread only.

#include <memory>

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"

namespace bramet {

class AppMessages;
class AppSettingsNotifier;
class CloudBackupController;
class HttpClient;
class ImportSheetFrame;

class CloudBackupSheetContent : public Gtk::Box {
public:
    explicit CloudBackupSheetContent(ProviderScope& scope);
    ~CloudBackupSheetContent() override;

private:
    void rebuild();

    CloudBackupController& _controller;
    AppSettingsNotifier& _settings;
    AppMessages& _messages;
    std::shared_ptr<HttpClient> _photos;
    ImportSheetFrame* _frame = nullptr;
    Gtk::Box* _body = nullptr;
    sigc::connection _stateWatch;
    sigc::connection _settingsWatch;
    Task<void> _running;
};

// Opens the sheet over the window.
void showCloudBackupSheet(ProviderScope& scope);

}  // namespace bramet
