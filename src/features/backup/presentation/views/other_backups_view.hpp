#pragma once

// The "Backup archive" page: every backup this device and the others made,
// local and on Drive, with the same row actions as the backup page. Main
// thread only.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/providers/observable.hpp"
#include "core/utils/task.hpp"
#include "features/backup/domain/models/backup_info.hpp"
#include "features/backup/presentation/widgets/backup_point_actions.hpp"
#include "features/settings/presentation/widgets/settings_page.hpp"

namespace bramet {

class SyncController;

class BackupController;
class CloudBackupController;
class DeviceIdentityService;
class ProviderScope;
class SheetHost;
class SnackBarHost;
class TimerSource;
struct RouteState;

class OtherBackupsView : public SettingsPage {
public:
    struct Services {
        BackupController& controller;
        CloudBackupController& cloud;
        SheetHost& sheets;
        SnackBarHost& snackBars;
        TimerSource& timers;
        std::shared_ptr<DeviceIdentityService> deviceIdentity;
        std::function<DateTime()> clock = &DateTime::nowLocal;
        SyncController* sync = nullptr;
        // Whether Drive archives made by another sign-in can be reached;
        // none: never.
        Observable<bool>* driveBackupsReachable = nullptr;
        // Whether the backup sign-in is stored (asked only when reachable).
        std::function<Task<bool>()> isDriveAuthorized;
    };

    OtherBackupsView(SettingsPageDeps deps, Services services);
    ~OtherBackupsView() override;

    const std::vector<BackupInfo>& localBackups() const { return _localBackups; }
    // None until the sign-in answered (and for good when Drive archives
    // cannot be reached); false shows the "Show backups on Google Drive" row.
    std::optional<bool> driveAuthorized() const { return _driveAuthorized; }
    bool busy() const;

protected:
    Gtk::Widget* buildContent(const AppSettings& settings, const AppLocalizations& l10n) override;

private:
    void loadLocalBackups();
    void checkDriveFile();
    void showDriveBackups();
    BackupPointActions actions();

    Services _services;
    std::vector<BackupInfo> _localBackups;
    std::optional<std::string> _ownDeviceId;
    std::optional<bool> _driveAuthorized;
    std::set<std::string> _expanded;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

Gtk::Widget* buildOtherBackupsRoutePage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
