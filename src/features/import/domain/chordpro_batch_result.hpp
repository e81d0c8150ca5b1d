#pragma once

// What an import of many ChordPro texts did. Immutable values; any thread.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bramet {

// What the import reports for one file: being processed, stored as a new
// song, stored as another version of a song of this import, already in the
// library (or an equal setlist exists), the same as another file of this
// import, not readable.
enum class FolderFileOutcome { started, imported, importedVersion, duplicate, repeated, unreadable };

// Setlist name as created -> its song lines that matched no song, in order.
// Names keep the order in which the setlists were created.
using MissingSetlistSongs = std::vector<std::pair<std::string, std::vector<std::string>>>;

struct ChordProBatchResult {
    int total = 0;
    std::vector<std::string> importedUuids;  // every version stored
    int versionsAdded = 0;                   // of those, versions of a song of this import
    int skippedDuplicates = 0;               // already in the library, or the same as another file here
    int repeatedInImport = 0;                // of those, the same as another file of this import
    int skippedUnsupported = 0;
    int skippedUnreadable = 0;
    bool cancelled = false;
    int setlistsCreated = 0;
    MissingSetlistSongs missingSetlistSongs;

    int imported() const { return static_cast<int>(importedUuids.size()); }
    // Songs the library gained (versions of one song count once).
    int songsAdded() const { return imported() - versionsAdded; }
    int alreadyInLibrary() const { return skippedDuplicates - repeatedInImport; }
    int skipped() const { return skippedDuplicates + skippedUnsupported + skippedUnreadable; }
    ChordProBatchResult withSetlists(int count, MissingSetlistSongs missing) const {
        ChordProBatchResult copy = *this;
        copy.setlistsCreated = count;
        copy.missingSetlistSongs = std::move(missing);
        return copy;
    }
    bool operator==(const ChordProBatchResult&) const = default;
};

}  // namespace bramet
