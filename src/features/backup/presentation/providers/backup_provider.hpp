#pragma once

// The one app-wide backup state behind every backup screen, the automatic
// backup and the sync's safety backup: which operation runs or how the last
// one ended, with the results the screens read afterwards. The archive,
// ChordPro and reset work runs on the backup worker; every value change
// happens on the main loop. Main thread only.
//
// A restore, a factory reset and an automatic backup refuse to start while
// another of them runs (the refusal is an error the caller shows); a manual
// export or a ChordPro export never overlaps a restore either, since the
// screens disable their rows while one runs.

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/domain/date_time.hpp"
#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"
#include "features/backup/domain/models/backup_info.hpp"
#include "features/backup/domain/services/chordpro_export_service.hpp"
#include "features/backup/domain/services/backup_service.hpp"
#include "features/songs/domain/utils/library/version_name.hpp"

namespace bramet {

class AnalyticsService;
class AppSettingsNotifier;
class FileChooser;
class LocalDataResetService;
class ScreenAwake;
class SerialWorker;
class SyncHolds;

enum class BackupState {
    idle,
    exporting,
    exportDone,
    exportError,
    exportingChordPro,
    exportChordProDone,
    restoring,
    restoringPreview,
    restoringExecuting,
    restoreDone,
    restoreError,
};

// The screens disable their backup controls in these states.
bool isBackupBusy(BackupState state);

struct RestoreProgressValue {
    int done = 0;
    int total = 0;
    bool operator==(const RestoreProgressValue&) const = default;
};

// Where a running restore stands, published at most about a hundred times.
class RestoreProgressNotifier {
public:
    Observable<std::optional<RestoreProgressValue>>& state() { return _state; }
    void clear() { _state.set(std::nullopt); }
    void report(int done, int total);

private:
    Observable<std::optional<RestoreProgressValue>> _state;
};

// What the library ChordPro export is asked for.
struct ChordProLibraryRequest {
    // Every collection a folder: uuid → name.
    std::optional<std::map<std::string, std::string>> collectionFolders;
    // Only this collection's songs.
    std::optional<std::string> collectionUuid;
    std::string unknownArtist = "Unknown artist";
    VersionNames versionNames;  // the default versions' names, in the user's language
};

// Raised when an operation is asked for while another holds the library.
class BackupBusyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BackupControllerDeps {
    std::shared_ptr<BackupService> service;
    std::shared_ptr<SerialWorker> worker;
    std::filesystem::path backupsFolder;
    AppSettingsNotifier& settings;
    SyncHolds& syncHolds;
    ScreenAwake* screenAwake = nullptr;
    RestoreProgressNotifier& progress;
    std::shared_ptr<AnalyticsService> analytics;
    // The save-as dialog that takes a copy of a file; none: sharing does nothing.
    std::shared_ptr<FileChooser> chooser;
    // Blocking; runs on the worker. None: the export fails.
    std::function<ChordProExportResult(const ChordProLibraryRequest&)> exportChordProLibrary;
    std::shared_ptr<LocalDataResetService> resetService;
    // Main thread, after a restore: the setlist filter back to all.
    std::function<void()> clearSetlistFilter;
    // Main thread, after a factory reset: drop what describes the old library.
    std::function<void()> afterFactoryReset;
    // Waits for a sync run in flight, if any (none: nothing to wait for). A
    // restore and a factory reset call it once their sync hold is taken, so
    // no run writes into the library they rewrite.
    std::function<Task<>()> waitForSync;
    std::function<DateTime()> clock = &DateTime::nowLocal;
};

class BackupController {
public:
    explicit BackupController(BackupControllerDeps deps);
    ~BackupController();
    BackupController(const BackupController&) = delete;
    BackupController& operator=(const BackupController&) = delete;

    Observable<BackupState>& state() { return _state; }
    BackupState value() const { return _state.get(); }

    const std::optional<BackupResult>& lastExport() const { return _lastExport; }
    const std::optional<ChordProExportResult>& lastChordProExport() const { return _lastChordProExport; }
    const std::optional<std::string>& errorMessage() const { return _errorMessage; }
    // What the last failure raised (its text is errorMessage): the screens
    // say it by its kind (backupErrorSentence).
    const std::exception_ptr& error() const { return _error; }
    const std::optional<ZipContent>& openedBackup() const { return _openedBackup; }
    const std::optional<RestorePreview>& restorePreview() const { return _restorePreview; }
    bool isSetlistTransfer() const { return _openedBackup && _openedBackup->manifest.isSetlistTransfer(); }

    // Restore options, set by the restore sheet before the preview.
    std::vector<EntityConflict> resolutions;
    bool includeScores = true;
    bool includeSetlists = true;
    bool includeAppSettings = true;
    bool includePlayHistory = true;
    bool respectTombstones = false;
    std::optional<std::string> sharedVersionLabel;

    struct ExportOptions {
        bool includeAudio = false;
        bool automatic = false;
        bool includeScores = true;
        bool includeSetlists = true;
        bool includeAppSettings = true;
        bool includePlayHistory = true;
    };
    // Never fails: ends in exportDone or exportError.
    Task<> exportBackup(ExportOptions options);
    // Never fails: the unreadable parts are left out or keep empty summaries.
    Task<std::vector<BackupInfo>> getLocalBackups();
    // Fails when the file is still there afterwards (the error text is
    // also kept in errorMessage); a file already gone is no failure.
    Task<> deleteBackup(std::string path);
    // Offers a copy of the file through the save-as dialog.
    Task<> shareFile(std::string path);
    Task<> shareExport();
    Task<> shareChordProExport();
    // Never fails: ends in restoringPreview or restoreError.
    Task<> readBackup(std::string path);
    // Fails with the preview's error.
    Task<> previewRestore();
    // Never fails; does nothing without an opened archive and a preview.
    Task<> executeRestore();
    // Never fails: ends in exportChordProDone or exportError.
    Task<> exportChordProLibrary(ChordProLibraryRequest request);
    // Fails after keeping the error text.
    Task<> factoryReset(bool keepPlayHistory);
    // Back to idle; every member but the last ChordPro zip at its start value.
    void reset();

    // True while a restore, a factory reset or an automatic backup runs.
    bool holdsLibrary() const { return _libraryHeld; }

private:
    template <typename R, typename Work>
    Task<R> onWorker(Work work);

    // Keeps the failure and its text for the screens.
    void noteFailure(std::exception_ptr error);

    BackupControllerDeps _deps;
    Observable<BackupState> _state{BackupState::idle};
    std::optional<BackupResult> _lastExport;
    std::optional<ChordProExportResult> _lastChordProExport;
    std::optional<std::string> _errorMessage;
    std::exception_ptr _error;
    std::optional<ZipContent> _openedBackup;
    std::optional<std::string> _openedPath;  // never pruned while it is open
    std::optional<RestorePreview> _restorePreview;
    bool _libraryHeld = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

extern const Provider<RestoreProgressNotifier> restoreProgressProvider;
extern const Provider<LocalDataResetService> localDataResetServiceProvider;
// Blocking library ChordPro export, run on the backup worker.
using ChordProLibraryExporter = std::function<ChordProExportResult(const ChordProLibraryRequest&)>;
extern const Provider<ChordProLibraryExporter> chordProLibraryExporterProvider;
extern const Provider<BackupController> backupProvider;

}  // namespace bramet
