#pragma once

// Files other devices announced that have not arrived here yet: the tile
// on the "Backup and devices" page (how many, from whom) and the sheet it
// opens, which lists them by device and follows the sync state while it is
// open. Main thread only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/widget.h>

#include "features/sync/domain/sync_report_text.hpp"

namespace bramet {

class AppMessages;
class SheetHost;
class SyncController;
struct ThemeData;

// The awaited files of one holding device, in the order of the pending list.
struct SyncPendingGroup {
    // The holding device's name; none for a device without one and for none at all.
    std::optional<std::string> deviceName;
    // The holding device is known by id but has no name any more.
    bool gone = false;
    std::vector<PendingItem> items;

    friend bool operator==(const SyncPendingGroup&, const SyncPendingGroup&) = default;
};

// Named devices first, then the ones without a name, then the files of no
// known device; groups of one rank keep the order of their first file.
std::vector<SyncPendingGroup> syncPendingGroupsOf(const std::vector<PendingItem>& pending);

// "2 from «Laptop»", "1 from a device that's no longer connected", "3 from another device".
std::string syncPendingGroupLabel(const SyncPendingGroup& group, std::string_view language);
// "1 file incoming", "3 files incoming".
std::string syncIncomingCountText(std::size_t count, std::string_view language);
// The subtitle of the tile: the group labels joined with ", ".
std::string syncIncomingSummary(const std::vector<PendingItem>& pending, std::string_view language);
// The name of an item's line in the sheet: "sync-pending-<kind>/<uuid>/<slot>".
std::string syncPendingItemKey(const PendingItem& item);

// The group "sync-pending" with its one row "sync-pending-tile"; a tap
// opens the incoming sheet. Managed; null when nothing is awaited.
Gtk::Widget* buildSyncIncomingTile(SyncController& controller, SheetHost& sheets, AppMessages& messages,
                                   const ThemeData* theme);

// The sheet "sync-pending-sheet", following the controller's state until closed.
void showSyncIncomingSheet(SyncController& controller, SheetHost& sheets, AppMessages& messages);

}  // namespace bramet
