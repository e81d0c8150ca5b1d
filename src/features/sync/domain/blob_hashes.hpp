#pragma once

// The blob keys a library names: the files (PDF contents, covers) and the
// ChordPro texts that travel beside the state files. The engine uploads and
// downloads what these name. Pure; any thread.

#include <optional>
#include <set>
#include <string>

#include "features/sync/domain/library_snapshot.hpp"

namespace bramet {

struct RowBlobHashes {
    std::set<std::string> files;
    // The key of the row's text content, when it has one.
    std::optional<std::string> text;
};

struct SnapshotBlobHashes {
    std::set<std::string> files;
    std::set<std::string> texts;
};

// A "text" content is a text; any other loaded content is a file, and so is
// a cover that is a text. An "unloaded" content names nothing.
RowBlobHashes blobHashesOfRow(const PlainRow& row);
SnapshotBlobHashes blobHashesOf(const LibrarySnapshot& snapshot);

}  // namespace bramet
