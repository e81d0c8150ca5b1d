#pragma once

// The last step of a snapshot write: the setlist items. Items have no
// tombstones: one the target no longer holds is deleted, unless its setlist
// or its version is outside the write. Each setlist's items are brought into
// the order of its "items" list, renumbering only when the stored order
// differs, and every setlist whose items changed gets the write time. The
// per-item viewer overrides of this device are never written. Worker thread
// only.

namespace bramet {

class SnapshotWrite;

class SetlistItemsWriter {
public:
    static void writeItems(SnapshotWrite& write);
};

}  // namespace bramet
