#pragma once

// The first steps of a snapshot write: collections, songs and tags. They
// fill the id maps of their kinds for the later steps and soft-delete the
// live rows the target no longer holds. The default collection is never
// soft-deleted and keeps its stored creation time (every device publishes a
// fixed one for it). A tag that goes takes its song-tag pairs with it.
// Worker thread only.

namespace bramet {

class SnapshotWrite;

class CollectionsSongsTagsWriter {
public:
    static void writeCollections(SnapshotWrite& write);
    static void writeSongs(SnapshotWrite& write);
    static void writeTags(SnapshotWrite& write);
};

}  // namespace bramet
