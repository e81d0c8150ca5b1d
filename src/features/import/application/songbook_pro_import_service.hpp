#pragma once

// Carries a SongBook Pro backup into the library through the backup
// restore engine in transfer mode: identical songs are reused, a song that
// matches one by title and artist becomes a new version of it, and setlists
// that would clash with existing ones come in renamed. The whole import is
// one restore transaction: a stop or an error leaves neither rows nor files.
// The public calls start on the main thread, do their work on the backup
// worker and answer on the main loop; the static parts are pure.

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/data/database/outcome.hpp"
#include "features/import/domain/services/songbook_pro_importer.hpp"
#include "features/setlists/domain/setlist.hpp"
#include "core/providers/sync_holds.hpp"

namespace bramet {

class AppDatabase;
class BackupArchive;
class BackupService;

// Thrown from the restore's progress report to abandon a run; the restore
// then rolls everything back.
struct SongbookProImportCancelled {};

class SongbookProImportService {
public:
    // The new name of a setlist whose name is taken: "Sunday" -> "Sunday (SongBook Pro)".
    using NameBuilder = std::function<std::string(std::string_view name)>;

    struct Dependencies {
        std::shared_ptr<const SongbookProImporter> importer;
        std::shared_ptr<BackupService> backups;
        AppDatabase* database = nullptr;
        // None: no sync hold is taken.
        SyncHolds* holds = nullptr;
        // Runs blocking work off the main loop, one job after another.
        std::function<void(std::function<void()>)> post;
    };

    explicit SongbookProImportService(Dependencies dependencies);

    // The importer's read of the backup; its failures pass on.
    void inspect(std::filesystem::path path, std::function<void(Outcome<SongbookProImportBundle>)> done);
    // The uuids of the bundle's versions whose identical version is already in the library.
    void scoresInLibrary(SongbookProImportBundle bundle, std::function<void(Outcome<std::set<std::string>>)> done);
    // Imports the bundle under the sync hold "importazione in corso".
    // `cancelled` is asked (on the database worker) before every version;
    // yes fails the run with SongbookProImportCancelled. `progress` gets
    // (done, total) on the database worker.
    void execute(SongbookProImportBundle bundle, NameBuilder duplicateName, std::function<bool()> cancelled,
                 std::function<void(int done, int total)> progress, std::string versionLabel,
                 std::function<void(Outcome<std::monostate>)> done);

    // Setlists whose uuid (live or deleted) or name (trimmed, any case) is
    // taken get a new uuid and the builder's name made unique; their items follow.
    static SongbookProImportBundle renameConflictingSetlists(const SongbookProImportBundle& bundle,
                                                             const std::vector<Setlist>& existing,
                                                             const std::set<std::string>& deletedUuids,
                                                             const NameBuilder& duplicateName);
    // `name` when its trimmed lower-case form is not used, else the first of
    // "name 2", "name 3"… that is not.
    static std::string uniqueImportedName(const std::string& name, const std::set<std::string>& usedNames);
    // The bundle's PDFs as a backup archive holds them ("pdfs/<uuid>.pdf"), built in memory.
    static std::shared_ptr<BackupArchive> pdfArchive(const SongbookProImportBundle& bundle);

private:
    Dependencies _d;
    // Open sync holds by run; touched on the main thread only.
    std::map<int, SyncHold> _holds;
    int _nextRun = 0;
};

}  // namespace bramet
