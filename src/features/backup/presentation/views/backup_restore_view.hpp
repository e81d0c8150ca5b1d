#pragma once

// The "Backup and devices" page: the backups of this device (and, once Drive
// is set up, of the others), automatic backup, backup to a file, restore
// from a file, ChordPro export, database upkeep and the factory reset. The
// work is the backup controller's; the page turns its state changes into
// snack bars and a dimmed progress overlay, and disables its rows while an
// export or a restore runs. Main thread only.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/providers/observable.hpp"
#include "features/backup/domain/models/backup_info.hpp"
#include "features/backup/domain/models/backup_point.hpp"
#include "features/backup/presentation/providers/backup_provider.hpp"
#include "features/backup/presentation/widgets/backup_point_actions.hpp"
#include "features/backup/presentation/cloud/backup_cloud_hooks.hpp"
#include "features/settings/presentation/widgets/settings_page.hpp"
#include "features/sync/domain/sync_report_text.hpp"
#include "features/sync/domain/sync_version.hpp"

namespace Gtk {
class Label;
class Spinner;
}  // namespace Gtk

namespace bramet {

class AppDatabase;
class CloudBackupController;
class CollectionRepository;
class DeviceIdentityService;
class FileChooser;
class PlaySessionRepository;
class ProviderScope;
struct RouteState;
class SheetHost;
class SnackBarHost;
class TimerSource;
class SyncController;
struct SyncUiState;
class KeyValueSyncUiMemoryStore;
struct SyncAccountSource;

class BackupRestoreView : public SettingsPage {
public:
    struct Services {
        BackupController& controller;
        RestoreProgressNotifier& progress;
        SnackBarHost& snackBars;
        TimerSource& timers;
        SheetHost& sheets;
        std::shared_ptr<FileChooser> chooser;
        std::shared_ptr<CollectionRepository> collections;
        std::shared_ptr<PlaySessionRepository> playSessions;
        AppDatabase& database;
        CloudBackupController& cloud;
        Observable<bool>& driveAvailable;
        std::shared_ptr<DeviceIdentityService> deviceIdentity;
        // The Drive row, its sheet and the upload after a backup.
        BackupCloudHooks cloudHooks;
        std::function<DateTime()> clock = &DateTime::nowLocal;
        SyncController* sync = nullptr;
        // "Update Bramet" of the card (another device writes a newer format).
        std::shared_ptr<std::function<Task<bool>()>> openSyncUpdate;
        // Where the one-time sync invites remember they were shown.
        KeyValueSyncUiMemoryStore* syncMemory = nullptr;
        // "Now" of the library-online card (the sync clock); the page's clock when none.
        std::shared_ptr<std::function<DateTime()>> syncClock;
        // Whether Drive archives made by another sign-in can be reached.
        Observable<bool>* driveBackupsReachable = nullptr;
        // The account the library-online card shows.
        std::shared_ptr<SyncAccountSource> syncAccount;
    };

    // `archivePath`: an archive to restore as soon as the page shows.
    BackupRestoreView(SettingsPageDeps deps, Services services, std::optional<std::string> archivePath = {});
    ~BackupRestoreView() override;

    bool busy() const { return isBackupBusy(_services.controller.value()); }
    bool optimizing() const { return _optimizing; }
    const std::vector<BackupInfo>& localBackups() const { return _localBackups; }
    bool backupsLoaded() const { return _loaded; }

    // What the rows do.
    void backUpNow();
    void restoreFromFile();
    void exportChordPro();
    void optimizeDatabase();
    void confirmFactoryReset();
    void editAutoBackup();
    void startRestoreFlow(const std::string& archivePath, bool catchUp = false);
    void onPointAction(const BackupPoint& point, BackupPointAction action);
    void loadLocalBackups();
    // Opens the "Backup archive" page; the list is read again on return.
    void openBackupArchive();
    bool syncOn() const;
    // Going back to one of the sync's restore points; the diagnostic report.
    void openSyncVersion(const SyncVersion& version);
    void sendSyncReport();

protected:
    Gtk::Widget* buildContent(const AppSettings& settings, const AppLocalizations& l10n) override;

private:
    // What the page's own sections show of the sync state (the card shows the rest).
    struct SyncPageView {
        bool enabled = false;
        std::vector<SyncVersion> versions;
        std::vector<PendingItem> pending;
        friend bool operator==(const SyncPageView&, const SyncPageView&) = default;
    };
    static SyncPageView syncPageView(const SyncUiState& state);

    void onStateChanged(BackupState state);
    void showSnack(std::string text, std::chrono::milliseconds duration = std::chrono::milliseconds(4000),
                   std::string action = {}, std::function<void()> onAction = {});
    void showErrorSnack();
    void afterExport();
    void onChordProExportDone();
    // The turn-on flow of the card and of the invites.
    Task<void> turnOnSync();
    // The one-time sync invite of `key` ("share", "restore").
    void offerSyncInvite(std::string key);
    BackupPointActions pointActions();
    void loadDeviceId();
    void runChordProExport(ChordProLibraryRequest request);
    Gtk::Widget* progressOverlay(const AppLocalizations& l);
    void showProgress();
    const AppLocalizations& l10n() const;

    Services _services;
    std::optional<std::string> _archivePath;
    std::vector<BackupInfo> _localBackups;
    std::optional<std::string> _ownDeviceId;
    std::set<std::string> _expanded;
    bool _loaded = false;
    bool _optimizing = false;
    BackupState _lastState;
    Gtk::Label* _progressCount = nullptr;
    Gtk::Label* _progressHint = nullptr;
    Gtk::Widget* _progressFraction = nullptr;
    sigc::connection _cloudWatch;
    SyncPageView _syncShown;
    // Set while the "Backup archive" page is over this one.
    bool _archiveOpen = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

Gtk::Widget* buildBackupRestoreRoutePage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
