#pragma once

// The "Backup and devices" page: the backups kept on this device with what
// each holds, and "Back up now", which writes a new one. The archive work
// runs on the backup worker; answers come back on the main loop and change
// nothing once the page is gone. Main thread only.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "features/backup/domain/models/backup_manifest.hpp"
#include "features/cloud/presentation/backup_cloud_hooks.hpp"
#include "features/settings/presentation/widgets/settings_page.hpp"

namespace bramet {

class FileChooser;
class RouteState;
class ProviderScope;
class SerialWorker;
class SheetHost;
class SnackBarHost;
class SyncHolds;
class TimerSource;
class ZipBackupService;

// One archive in the app-data folder "backups".
struct LocalBackup {
    std::filesystem::path path;
    std::string stamp;  // "<year>-<MM>-<DD>_<hh><mm><ss>" from the file name
    BackupSummaryData summary;
    bool operator==(const LocalBackup&) const = default;
};

// The local backups in `folder`, newest first, with their summaries. Any thread.
std::vector<LocalBackup> listLocalBackups(ZipBackupService& service, const std::filesystem::path& folder);
// "2026-03-07 09:05" of a stamp; the stamp itself when it is not one.
std::string backupStampText(const std::string& stamp);

class BackupRestoreView : public SettingsPage {
public:
    struct Services {
        std::shared_ptr<ZipBackupService> backups;
        std::shared_ptr<SerialWorker> worker;
        SnackBarHost& snackBars;
        TimerSource& timers;
        SheetHost& sheets;
        SyncHolds& syncHolds;
        std::shared_ptr<FileChooser> chooser;
        BackupCloudHooks cloud = {};
    };

    BackupRestoreView(SettingsPageDeps deps, Services services);
    ~BackupRestoreView() override;

    bool busy() const { return _busy; }
    const std::vector<LocalBackup>& backups() const { return _backups; }
    // "Back up now" as the row does it.
    void backUpNow();
    // A backup's row: opens the archive, asks with what the restore would
    // do, and restores it into the library when confirmed.
    void restore(const LocalBackup& backup);
    // "Restore from file": a .bramet chosen anywhere. A setlist transfer
    // file is merged into the library instead of restored.
    void restoreFromFile();

protected:
    Gtk::Widget* buildContent(const AppSettings& settings, const AppLocalizations& l10n) override;

private:
    void reload();
    void restorePath(const std::filesystem::path& path);
    void showError(const std::string& prefixEn, const std::string& prefixEs, const std::string& prefixIt,
                   const std::string& detail);
    const AppLocalizations& l10n() const;

    Services _services;
    sigc::connection _cloudWatch;
    std::vector<LocalBackup> _backups;
    bool _loaded = false;
    bool _busy = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

Gtk::Widget* buildBackupRestoreRoutePage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
