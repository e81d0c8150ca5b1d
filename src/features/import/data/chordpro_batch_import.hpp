#pragma once

// The import of many ChordPro texts into the library, as work on the
// database worker: duplicates skipped, versions of one song grouped, folders
// turned into labels, LinkeSoft setlists created after the songs. Every
// function runs on the worker with the caller's session.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/data/database/database_session.hpp"
#include "core/data/services/picked_files.hpp"
#include "core/domain/date_time.hpp"
#include "features/import/domain/chordpro_batch_result.hpp"
#include "features/import/domain/folder_import_preview.hpp"
#include "features/songs/domain/parsers/chordpro_metadata_parser.hpp"
#include "core/domain/score_enums.hpp"

namespace bramet {

// One text to import.
struct ImportItem {
    std::string path;  // extension test, title fallback, outcome reports
    std::function<std::optional<std::string>()> read;
    std::vector<std::string> tagIds;
    std::optional<std::string> versionLabel;
    // What ChordProMetadataParser().extract gave for the text `read` gives,
    // when the caller read it already; a text of one song is not read again.
    std::shared_ptr<const ChordProMetadataResult> metadata;
};

// Thrown between items when the run was asked to stop; the transaction
// around the run rolls back.
struct ImportCancelled {};

struct BatchHooks {
    std::function<bool()> isCancelled;
    std::function<void(int done, int total)> progress;
    std::function<void(const std::string& path, FolderFileOutcome outcome)> onItem;
};

// The title-and-text keys of the library's text versions: what a new text
// is compared with. Read once per screen, shared by preview and import.
using LibraryKeys = std::unordered_set<std::string>;
LibraryKeys readLibraryKeys(DatabaseSession& session);

// Stores the items in one transaction. Throws ImportCancelled (nothing
// stays) or the error that stopped the run (nothing stays either).
// `libraryKeys` gains the keys of the stored texts.
ChordProBatchResult importItems(DatabaseSession& session, const std::vector<ImportItem>& items,
                                LibraryKeys& libraryKeys, PreferredAccidentals accidentals, const BatchHooks& hooks,
                                const std::function<DateTime()>& clock);

FolderImportPreview previewFolder(DatabaseSession& session, const PickedFolder& folder,
                                  const LibraryKeys& libraryKeys);

struct FolderRunRequest {
    std::vector<FolderFile> files;
    std::set<std::string> earlierUuids;   // stored by earlier runs of the screen
    std::set<std::string> selectedPaths;  // chosen song files and setlist files
    PreferredAccidentals accidentals = PreferredAccidentals::automatic;
};

// Songs and new labels in one transaction, then each chosen setlist in its
// own. A stop before the songs are committed gives a result with
// `cancelled` set and nothing stored.
ChordProBatchResult importFolderFiles(DatabaseSession& session, const FolderRunRequest& request,
                                      LibraryKeys& libraryKeys, const BatchHooks& hooks,
                                      const std::function<DateTime()>& clock);

}  // namespace bramet
