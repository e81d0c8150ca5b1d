#pragma once

// Turns chosen ChordPro files, folders, zips and MobileSheets backups into
// songs: one file becomes an unsaved version for the editor, several files
// are stored at once with a progress dialog and a summary, and zips,
// backups and folders become a folder for the folder import screen. Files
// are read off the main loop; stores run on the database worker, each batch
// in one transaction. Main thread only; one instance for the app.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/data/database/app_database.hpp"
#include "core/data/services/file_chooser.hpp"
#include "core/data/services/local_file_service.hpp"
#include "core/domain/analytics/import_attribution.hpp"
#include "features/import/application/import_ui.hpp"
#include "features/import/data/chordpro_batch_import.hpp"
#include "features/import/domain/chordpro_import_rules.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/score_settings.hpp"
#include "features/settings/domain/app_settings.hpp"

namespace bramet {

struct ChordProSingleImport {
    Score score;
    std::optional<ScoreSettings> settings;  // the capo the text asked for
};
struct ChordProFolderImport {
    PickedFolder folder;
};
struct ChordProBatchImport {};
using ChordProImportOutcome = std::variant<ChordProSingleImport, ChordProFolderImport, ChordProBatchImport>;

// The library keys of one folder import screen: read on the worker once,
// shared by its preview and its runs. Touched only by worker jobs.
struct FolderImportKeys {
    std::optional<LibraryKeys> keys;
};

class ChordProImportService {
public:
    struct Dependencies {
        FileChooser* chooser = nullptr;
        FileService* files = nullptr;
        AppDatabase* database = nullptr;
        // The loaded app settings; none while they are not loaded.
        std::function<std::optional<AppSettings>()> settings;
        // The app's private temp folder (backup images are written there).
        std::function<std::filesystem::path()> temporaryFolder;
        // Searches covers for songs without one; none leaves the action out.
        std::function<void()> findCovers;
        std::function<DateTime()> clock = &DateTime::nowLocal;
        GMainContext* context = nullptr;
        // Usage analytics; none reports nothing.
        ImportReports reports;
    };
    template <typename T>
    using Done = std::function<void(std::optional<T>)>;

    explicit ChordProImportService(Dependencies dependencies);

    void importFromFile(std::shared_ptr<ImportUi> ui, Done<ChordProImportOutcome> done);
    // Files chosen elsewhere (dropped on the window, named on the command
    // line), taken as the chooser's would be.
    void importChosen(std::shared_ptr<ImportUi> ui, std::vector<ChosenFile> chosen, Done<ChordProImportOutcome> done);
    // One ChordPro file given by path (a file opened from outside).
    void importFromPath(std::shared_ptr<ImportUi> ui, std::string path, Done<Score> done);
    void pickFolder(std::shared_ptr<ImportUi> ui, Done<PickedFolder> done);
    void readZipFromPath(std::shared_ptr<ImportUi> ui, std::string path, Done<PickedFolder> done);
    void pickMobileSheetsBackup(std::shared_ptr<ImportUi> ui, Done<PickedFolder> done);
    // Chosen files, zips and backups read into one folder.
    void readWithZips(std::shared_ptr<ImportUi> ui, std::vector<ChosenFile> chosen, Done<PickedFolder> done);

    // Stores the files at these paths in one transaction.
    void importPaths(std::vector<std::string> paths, std::function<void(int, int)> workerProgress,
                     PreferredAccidentals accidentals, std::function<void(Outcome<ChordProBatchResult>)> done);

    // The folder import screen's calls; `keys` belongs to the screen.
    void previewFolder(PickedFolder folder, std::shared_ptr<FolderImportKeys> keys,
                       std::function<void(Outcome<FolderImportPreview>)> done);
    void importFolderFiles(FolderRunRequest request, std::shared_ptr<FolderImportKeys> keys, BatchHooks workerHooks,
                           std::function<void(Outcome<ChordProBatchResult>)> done);

    PreferredAccidentals defaultAccidentals() const;
    bool showCovers() const;
    // The cover search for songs without one; empty when the app has none.
    const std::function<void()>& coverSearch() const { return _d.findCovers; }

private:
    // A file of several songs goes to `severalSongs` instead of `done`.
    void processFile(std::shared_ptr<ImportUi> ui, std::string path, std::function<void()> severalSongs,
                     Done<ConvertedScore> done);
    void importBatchWithProgress(std::shared_ptr<ImportUi> ui, std::vector<std::string> paths, ImportOrigin origin,
                                 std::function<void(bool stored)> done);
    void showError(const std::shared_ptr<ImportUi>& ui, const std::string& message);

    Dependencies _d;
};

}  // namespace bramet
