#pragma once

// The setlist steps of a snapshot write: setlist folders (whose live names
// must stay unique), setlists and the links between them. Every target
// folder gets a final name unique among them, decided by the target alone
// (the lowest uuid keeps a shared name, the others take " 2", " 3" ...), so
// every device reaches the same names; renames go through temporary names
// so that no statement ever breaks the unique index. A setlist that goes
// takes its items and folder links with it. Worker thread only.

#include <string>
#include <vector>

#include "features/sync/data/snapshot_write.hpp"

namespace bramet {

class SetlistFoldersSetlistsWriter {
public:
    // `_finalTagNames`: uuid -> final name, for the target folders in
    // ascending uuid order. A U+0000 in a name from another device is
    // dropped first: the temporary names are U+0000 and a uuid, and no
    // final name may ever meet one.
    static UuidMap<std::string> finalFolderNames(const SnapshotWrite& write);

    static void writeSetlistFolders(SnapshotWrite& write);
    static void writeSetlists(SnapshotWrite& write);
    static void writeSetlistFolderLinks(SnapshotWrite& write);
};

}  // namespace bramet
