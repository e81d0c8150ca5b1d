#pragma once

// The list of backup points: this device's rows first (no header; the
// sync's restore points among them, newest first), then a
// section per other device. A section shows four rows until "Show all (n)"
// is pressed. A row restores when pressed; its menu (the row's button,
// Shift+F10 or the Menu key) offers Restore, Share (local files only) and
// Delete. While `busy` nothing reacts. Main thread only.

#include <functional>
#include <optional>
#include <set>
#include <string>

#include <gtkmm/box.h>

#include "core/domain/date_time.hpp"
#include "features/backup/domain/models/backup_point.hpp"
#include "features/sync/domain/sync_version.hpp"

namespace bramet {

class AppLocalizations;

class BackupPointsList : public Gtk::Box {
public:
    struct Inputs {
        GroupedBackupPoints points;
        bool busy = false;
        DateTime now;
        std::optional<std::string> uploadingName;
        // Paths of local archives not on Drive yet: they wait for the network.
        std::vector<std::string> waitingForNetwork;
        std::function<void(const BackupPoint&, BackupPointAction)> onAction;
        // Keys of the sections showing all their rows; kept by the host, so
        // a rebuild keeps them.
        std::set<std::string>* expanded = nullptr;
        std::function<void()> onExpandedChanged;
        // The sync's restore points, among this device's rows ("version-" and
        // the file name); a tap goes back to one unless the list is busy.
        std::vector<SyncVersion> versions = {};
        std::function<void(const SyncVersion&)> onVersionTap = {};
    };

    static constexpr std::size_t kCollapsedRows = 4;

    BackupPointsList(const AppLocalizations& l10n, Inputs inputs);

private:
    Gtk::Widget* pointRow(const BackupPoint& point);
    Gtk::Widget* versionRow(const SyncVersion& version);
    void addSection(const std::string& key, const std::vector<BackupPoint>& points,
                    const std::vector<SyncVersion>& versions = {});

    const AppLocalizations& _l;
    Inputs _in;
};

}  // namespace bramet
