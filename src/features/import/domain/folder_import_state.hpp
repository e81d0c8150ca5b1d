#pragma once

// The state of the folder import screen and its pure changes: phases,
// per-row statuses, the selection rules and the run's count. Immutable
// value; any thread (the controller holds it on the main loop).

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/import/domain/chordpro_batch_result.hpp"
#include "features/import/domain/folder_import_preview.hpp"

namespace bramet {

enum class FolderImportPhase { loading, ready, running, done, interrupted };
// `repeated`: the same song as another file of this import, so not stored twice.
enum class FolderImportItemStatus { waiting, importing, imported, inLibrary, repeated, unreadable };

struct FolderImportState {
    FolderImportPhase phase = FolderImportPhase::loading;
    std::optional<FolderImportPreview> preview;
    std::vector<FolderImportItemStatus> songStatuses;
    std::vector<FolderImportItemStatus> setlistStatuses;
    std::set<int> selectedSongs;
    std::set<int> selectedSetlists;
    std::set<std::string> expanded;
    MissingSetlistSongs missingSetlistSongs;
    // Of the songs imported, those stored as another version of a song of the import.
    int versionsImported = 0;
    // Set when a run failed; the screen tells it (the songs stored before stay).
    std::optional<std::string> runError;
    int runDone = 0;
    int runTotal = 0;
    // Set when reading the preview failed; the screen shows it with Back and Retry.
    std::optional<std::string> loadError;

    bool operator==(const FolderImportState&) const = default;

    int countSongs(FolderImportItemStatus status) const;
    int countSetlists(FolderImportItemStatus status) const;
    std::vector<int> pendingSongs() const;
    std::vector<int> pendingSetlists() const;
    // Song indexes whose first folder is `folder`; none: the songs at the top.
    std::vector<int> songsIn(const std::optional<std::string>& folder) const;
    int processed() const;
    int total() const;
    bool hasSelectable() const;

    // The ready state of a freshly read preview: every row that can be
    // imported is selected.
    static FolderImportState readyWith(FolderImportPreview preview);

    // Selection (only in phase ready; toggleExpanded in every phase).
    FolderImportState toggleSong(int index) const;
    FolderImportState toggleSetlist(int index) const;
    FolderImportState toggleFolder(const std::string& folder) const;
    FolderImportState toggleAll() const;
    FolderImportState toggleExpanded(const std::string& folder) const;

    // The run: rows marked importing, the count set, the outcomes applied.
    FolderImportState begin(const std::vector<int>& songs, const std::vector<int>& setlists, int total) const;
    FolderImportState finish(FolderImportPhase phase) const;
    FolderImportState withProgress(int done, int total) const;
    // Outcomes by song path and setlist key; the missing songs merged (a name
    // already present is replaced).
    FolderImportState applyOutcomes(const std::vector<std::pair<std::string, FolderFileOutcome>>& outcomes,
                                    const MissingSetlistSongs& missing) const;
};

// Drops progress reports so that about one per 1 % of the files gets
// through (every file under 200), and always the first and the last.
class ProgressThrottle {
public:
    // Whether (done, total) should be shown; remembers it when so.
    bool accept(int done, int total);

private:
    int _last = -1;
};

}  // namespace bramet
