#pragma once

// What the rows of a backup list do, shared by the "Backup and devices" page
// and the "Backup archive" page: restore (through the restore sheet; a Drive
// archive of another device asks first and keeps what was deleted here),
// share a local file through the save-as dialog, and delete after asking,
// here and on Drive. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/domain/date_time.hpp"
#include "features/backup/domain/models/backup_point.hpp"

namespace Gtk {
class Widget;
}

namespace bramet {

class AppLocalizations;
class BackupController;
class CloudBackupController;
class SheetHost;
class SnackBarHost;
class SyncController;
class TimerSource;

struct BackupPointActions {
    BackupController& controller;
    CloudBackupController& cloud;
    SheetHost& sheets;
    SnackBarHost& snackBars;
    TimerSource& timers;
    // The host page: answers after it has gone change nothing.
    Gtk::Widget& host;
    std::shared_ptr<bool> alive;
    std::function<const AppLocalizations&()> l10n;
    std::function<DateTime()> clock;
    std::function<std::optional<std::string>()> ownDeviceId;
    // Lists the local backups again (after a deletion).
    std::function<void()> reload;
    // The restore summary warns while it is on.
    SyncController* sync = nullptr;

    void run(const BackupPoint& point, BackupPointAction action) const;
    void startRestoreFlow(const std::string& archivePath, bool catchUp = false) const;

private:
    void remove(const BackupPoint& point) const;
    void restore(const BackupPoint& point) const;
};

}  // namespace bramet
