/*
 * Runs exports, restores and resets as coroutines that copy what a job needs, post it through
 * onWorker, await it, and touch the controller again only after seeing that it still exists. A
 * restore takes three calls in order: readBackup keeps the archive, previewRestore keeps the
 * preview, and executeRestore returns at once without both. Automatic exports, restores and
 * factory resets share one flag, taken through LibraryClaim. Failures of most operations pass
 * through noteFailure, so the screens find text and exception together. The providers at the end
 * build the controller and tie its callbacks to the settings, the caches and the sync.
 */
#include "features/backup/presentation/providers/backup_provider.hpp"

#include <algorithm>
#include <system_error>

#include "core/data/services/app_file_cleanup_service.hpp"
#include "core/data/services/file_chooser.hpp"
#include "core/data/services/file_hand_off.hpp"
#include "core/domain/analytics/analytics_service.hpp"
#include "core/domain/analytics/analytics_shortcuts.hpp"
#include "core/logging/app_logger.hpp"
#include "core/providers/post_back.hpp"
#include "core/services/screen_awake.hpp"
#include "core/utils/serial_worker.hpp"
#include "features/backup/data/services/local_data_reset_service.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "core/providers/sync_holds.hpp"
#include "core/providers/sync_holds_provider.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/preferences/json_preferences_store.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "features/songs/presentation/providers/score_memory_cache.hpp"
#include "core/services/crash_reporting_service.hpp"
#include "core/providers/worker_task.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/application/chordpro_export_service_provider.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/sync/presentation/sync_controller.hpp"

namespace bramet {

namespace fs = std::filesystem;

namespace {

constexpr LogTag kBackupProviderTag = "BackupProvider";

// Keeps the controller while it is waited for.
Task<> backupWaitForSync(std::shared_ptr<SyncController> sync) {
    // The pointer is a by-value parameter, so it sits in the coroutine frame and the controller
    // outlives the wait even if its scope drops it meanwhile. A reference parameter would lose
    // that.
    auto idle = sync->waitIdle();
    co_await idle;
}

// Rethrowing is the way to reach the message inside an exception_ptr. The pointer must not be
// null, since rethrowing a null one is undefined; the callers pass a caught or freshly made
// exception.
std::string textOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Marks the library as taken for one operation; lets go on every path.
class LibraryClaim {
public:
    // Sets the flag without looking at it, so the caller must first check that it is false. A
    // second claim on a taken flag would clear it at its own end, while the first operation was
    // still running; copying is deleted for the same reason.
    explicit LibraryClaim(bool& flag) : _flag(flag) { _flag = true; }
    ~LibraryClaim() { _flag = false; }
    LibraryClaim(const LibraryClaim&) = delete;
    LibraryClaim& operator=(const LibraryClaim&) = delete;

private:
    bool& _flag;
};

// The screen stays on while a restore runs; released on every path.
class AwakeHold {
public:
    // A null awake makes the whole object do nothing. The owner pointer is only a key that pairs
    // hold with release. The weak life token tells the destructor whether the ScreenAwake still
    // exists, because the raw pointer alone cannot.
    AwakeHold(ScreenAwake* awake, const void* owner) : _awake(awake), _owner(owner) {
        if (_awake) {
            _life = _awake->life();
            _awake->hold(_owner);
        }
    }
    ~AwakeHold() {
        if (_awake && !_life.expired()) _awake->release(_owner);
    }
    AwakeHold(const AwakeHold&) = delete;
    AwakeHold& operator=(const AwakeHold&) = delete;

private:
    ScreenAwake* _awake;
    const void* _owner;
    std::weak_ptr<const int> _life;
};

}  // namespace

// The states restoring and restoringPreview do not count as busy: in them an archive is being read
// or its preview is on show, and nothing is written to the library yet.
bool isBackupBusy(BackupState state) {
    return state == BackupState::exporting || state == BackupState::exportingChordPro ||
           state == BackupState::restoringExecuting;
}

// Publishes the first report, the last one, a changed total, and otherwise only steps of at least
// one percent. With a total of 1000 the step is 10: after 1 come 11, 21 and so on, then 1000. With
// a total of 50 the division gives 0, so max raises the step to 1 and each advance is published.
void RestoreProgressNotifier::report(int done, int total) {
    const auto& current = _state.get();
    if (!current || current->total != total || done == total || done - current->done >= std::max(1, total / 100)) {
        _state.set(RestoreProgressValue{done, total});
    }
}

BackupController::BackupController(BackupControllerDeps deps) : _deps(std::move(deps)) {}

// Operations still waiting hold their own copy of this shared flag. They read it after each wait
// and leave without touching the members of a controller that is gone.
BackupController::~BackupController() { *_alive = false; }

// Turns a blocking callable into a task: its result comes back from the co_await, and what it
// throws is raised there, inside the caller's try block. The posting lambda owns the worker, so it
// needs nothing from the controller. Work must capture by value or shared pointer, because it runs
// on another thread.
template <typename R, typename Work>
Task<R> BackupController::onWorker(Work work) {
    return runThrough([worker = _deps.worker](std::function<void()> job) { worker->post(std::move(job)); },
                      std::move(work));
}

// Call this before setting an error state, so whoever reacts to the state already finds the text
// and the exception. The text is read first because the next line moves the pointer away.
void BackupController::noteFailure(std::exception_ptr error) {
    _errorMessage = textOf(error);
    _error = std::move(error);
}

Task<> BackupController::exportBackup(ExportOptions options) {
    // Taken before the first wait and kept in the coroutine frame, so it can still be read once
    // the controller is gone. After each co_await it must be checked before any member is used.
    auto alive = _alive;
    if (options.automatic && _libraryHeld) {
        // Another restore, reset or automatic backup holds the library.
        noteFailure(std::make_exception_ptr(BackupBusyError("Another backup operation is running")));
        _state.set(BackupState::exportError);
        co_return;
    }
    // Stays empty for a manual export, which neither checks nor takes the library. For an
    // automatic one the claim lasts until the coroutine ends, so holdsLibrary() is still true
    // while the final state is being set.
    std::optional<LibraryClaim> claim;
    if (options.automatic) claim.emplace(_libraryHeld);
    _state.set(BackupState::exporting);
    try {
        auto service = _deps.service;
        BackupExportOptions exportOptions{options.includeAudio, options.includeScores, options.includeSetlists,
                                          options.includeAppSettings, options.includePlayHistory};
        // A change still waiting for its save goes into the archive.
        _deps.settings.flushPendingSave();
        const bool automatic = options.automatic;
        // Copied on the main loop when the job is made, so the worker never reads the member,
        // which readBackup and reset may change meanwhile.
        std::optional<std::string> spared = _openedPath;
        auto job = [service, exportOptions, automatic, spared] {
            auto result = service->exportBackup(exportOptions);
            if (automatic) {
                // A disk would fill with them in time: the newest few stay.
                try {
                    // The new archive's own folder and file name go to the pruning. A failure here
                    // is only logged: the archive is already written, so the export still counts
                    // as done.
                    auto path = std::filesystem::path(result.path);
                    pruneAutomaticBackups(path.parent_path(), path.filename().string(), kKeptAutomaticBackups, spared);
                } catch (const std::exception& e) {
                    AppLogger::error("Pruning automatic backups failed", e, kBackupProviderTag);
                }
            }
            return result;
        };
        auto work = onWorker<BackupResult>(std::move(job));
        auto result = co_await work;
        if (!*alive) co_return;
        _lastExport = result;
        if (_deps.analytics) {
            _deps.analytics->track(AnalyticsEvent::backupDone, {{AnalyticsKey::to, "local"},
                                                                {AnalyticsKey::autoBackup, options.automatic ? "1" : "0"}});
        }
        _state.set(BackupState::exportDone);
        // Recorded after manual exports too, so a backup made by hand also moves the time of the
        // last run. A failed export leaves the old time in place.
        _deps.settings.setAutoBackupLastRun(_deps.clock());
    } catch (...) {
        if (!*alive) co_return;
        auto error = std::current_exception();
        AppLogger::error("Backup export failed", error, kBackupProviderTag);
        noteFailure(error);
        _state.set(BackupState::exportError);
    }
}

Task<std::vector<BackupInfo>> BackupController::getLocalBackups() {
    auto service = _deps.service;
    auto folder = _deps.backupsFolder;
    // The job owns copies of all it uses and no member is touched afterwards, so this method needs
    // no check that the controller is alive. If the scan throws, the list stays empty; if one
    // summary throws, that entry stays in the list and the loop goes on.
    return onWorker<std::vector<BackupInfo>>([service, folder] {
        std::vector<BackupInfo> list;
        try {
            list = scanBackupFolder(folder);
        } catch (const std::exception& e) {
            AppLogger::error("Listing local backups failed", e, kBackupProviderTag);
        }
        // One archive after another: summaries read whole JSON documents.
        for (auto& info : list) {
            try {
                info.summary = service->getZipContentSummary(info.path);
            } catch (const std::exception& e) {
                AppLogger::error("Error loading summary for " + info.path, e, kBackupProviderTag);
            }
        }
        return list;
    });
}

Task<> BackupController::deleteBackup(std::string path) {
    auto alive = _alive;
    try {
        auto job = [path] {
            std::error_code ec;
            // A path that no longer exists ends the job without error. The remove call takes no
            // error code, so a refused deletion throws and reaches the catch block below.
            if (fs::exists(path, ec)) fs::remove(path);
        };
        auto work = onWorker<void>(std::move(job));
        co_await work;
    } catch (...) {
        auto error = std::current_exception();
        AppLogger::error("Deleting a backup failed", error, kBackupProviderTag);
        // Only the noting depends on the controller; the caller gets the exception either way. The
        // backup state is left alone, so it still tells how the last export or restore ended.
        if (*alive) noteFailure(error);
        std::rethrow_exception(error);
    }
}

Task<> BackupController::shareFile(std::string path) {
    if (!_deps.chooser) co_return;
    // handOffFile gets the chooser by reference, so this copy in the frame keeps it alive until
    // the hand-off is over.
    auto chooser = _deps.chooser;
    // Named, not temporaries: what a co_await expression creates must live in the frame.
    std::filesystem::path file(path);
    auto handOff = handOffFile(*chooser, file);
    co_await handOff;
}

Task<> BackupController::shareExport() {
    if (!_lastExport) co_return;
    auto share = shareFile(_lastExport->path);
    co_await share;
}

Task<> BackupController::shareChordProExport() {
    // An export that found no songs has nothing worth offering. With 0 texts and 3 PDFs the sum is
    // 3 and the file is shared; with 0 and 0 the call ends here.
    if (!_lastChordProExport || _lastChordProExport->textCount + _lastChordProExport->pdfCount <= 0) co_return;
    auto share = shareFile(_lastChordProExport->path);
    co_await share;
}

Task<> BackupController::readBackup(std::string path) {
    auto alive = _alive;
    _state.set(BackupState::restoring);
    try {
        auto service = _deps.service;
        auto job = [service, path] { return service->readBackupZip(path); };
        auto work = onWorker<ZipContent>(std::move(job));
        auto content = co_await work;
        if (!*alive) co_return;
        // Stored only after a complete read, so a failed read leaves an archive opened earlier,
        // and its path, as they were.
        _openedBackup = std::move(content);
        _openedPath = path;
        _state.set(BackupState::restoringPreview);
    } catch (...) {
        if (!*alive) co_return;
        auto error = std::current_exception();
        AppLogger::error("Reading backup failed", error, kBackupProviderTag);
        noteFailure(error);
        _state.set(BackupState::restoreError);
    }
}

Task<> BackupController::previewRestore() {
    if (!_openedBackup) co_return;
    auto alive = _alive;
    auto service = _deps.service;
    // The worker gets its own copy of the content, since reset or another readBackup may replace
    // the member while the preview is computed. The options below are copied for the same reason:
    // they are public fields the screens can change.
    auto content = std::make_shared<ZipContent>(*_openedBackup);
    const bool setlists = includeSetlists;
    const bool merge = isSetlistTransfer();
    const RestorePreviewOptions options{includeScores, respectTombstones};
    auto job = [service, content, setlists, merge, options] {
        return service->previewRestore(content->library, *content->zip, setlists, merge, options);
    };
    auto work = onWorker<RestorePreview>(std::move(job));
    // There is no catch here: an error goes straight to the awaiting caller, while the state, the
    // error text and any earlier preview stay as they were.
    auto preview = co_await work;
    if (!*alive) co_return;
    _restorePreview = std::move(preview);
}

Task<> BackupController::executeRestore() {
    if (!_openedBackup || !_restorePreview) co_return;
    auto alive = _alive;
    if (_libraryHeld) {
        noteFailure(std::make_exception_ptr(BackupBusyError("Another backup operation is running")));
        _state.set(BackupState::restoreError);
        co_return;
    }
    LibraryClaim claim(_libraryHeld);
    _state.set(BackupState::restoringExecuting);
    AwakeHold awake(_deps.screenAwake, this);
    _deps.progress.clear();
    // The hold comes before the wait below. The other way round, a new sync run could start
    // between the end of the wait and the start of the restore.
    SyncHold hold = _deps.syncHolds.hold("ripristino in corso");
    try {
        if (_deps.waitForSync) {
            auto idle = _deps.waitForSync();
            co_await idle;
            if (!*alive) co_return;
        }
        auto service = _deps.service;
        // From here the job works on copies of the archive, the conflict choices and the options,
        // so changes made on screen during the restore do not reach it.
        auto content = std::make_shared<ZipContent>(*_openedBackup);
        auto conflicts = resolutions;
        const bool merge = isSetlistTransfer();
        const std::string label = sharedVersionLabel.value_or("");
        RestoreOptions options{includeAppSettings ? content->appSettings : std::nullopt, includeScores,
                               includeSetlists, includePlayHistory, respectTombstones};
        // Reported on the database worker; published on the main loop.
        std::weak_ptr<bool> weakAlive = alive;
        RestoreProgressNotifier* progress = &_deps.progress;
        auto onProgress = [weakAlive, progress](int done, int total) {
            postToMainLoop([weakAlive, progress, done, total] {
                // Both tests are needed. The lock fails once nobody holds the flag any more, but
                // the waiting restore keeps its own copy, so after the controller is destroyed the
                // lock can still succeed and the value is then false.
                auto a = weakAlive.lock();
                if (a && *a) progress->report(done, total);
            });
        };
        // The restore keeps the current account and backup choices over the
        // archive's settings, and reloads the settings after: a change still
        // waiting for its save is written first, or the reload would drop it.
        _deps.settings.flushPendingSave();
        auto job = [service, content, conflicts, merge, label, options, onProgress] {
            service->executeRestore(content->library, *content->zip, onProgress, conflicts, merge, label, options);
        };
        auto work = onWorker<void>(std::move(job));
        co_await work;
        if (!*alive) co_return;
        if (_deps.clearSetlistFilter) _deps.clearSetlistFilter();
        if (includeAppSettings && content->appSettings) _deps.settings.reloadFromStorage();
        _state.set(BackupState::restoreDone);
    } catch (...) {
        if (!*alive) co_return;
        auto error = std::current_exception();
        AppLogger::error("Restore failed", error, kBackupProviderTag);
        noteFailure(error);
        _state.set(BackupState::restoreError);
    }
    // Reached after success and after a noted failure alike, so sync may run again in both cases.
    // The library claim and the screen hold last a little longer, until the coroutine ends.
    hold.release();
    // The reports were posted before the restore's answer, so none comes after this.
    _deps.progress.clear();
}

Task<> BackupController::exportChordProLibrary(ChordProLibraryRequest request) {
    auto alive = _alive;
    _state.set(BackupState::exportingChordPro);
    try {
        auto exporter = _deps.exportChordProLibrary;
        // Thrown inside the try block so that a missing exporter ends like any other failure, with
        // the text kept and exportError set. That state is shared with the archive export, so only
        // the kept error tells the two apart.
        if (!exporter) throw std::runtime_error("ChordPro export is not available");
        auto job = [exporter, request] { return exporter(request); };
        auto work = onWorker<ChordProExportResult>(std::move(job));
        auto result = co_await work;
        if (!*alive) co_return;
        _lastChordProExport = result;
        if (_deps.analytics) featureUsed(*_deps.analytics, AppFeature::exportChordpro);
        _state.set(BackupState::exportChordProDone);
    } catch (...) {
        if (!*alive) co_return;
        auto error = std::current_exception();
        AppLogger::error("ChordPro export failed", error, kBackupProviderTag);
        noteFailure(error);
        _state.set(BackupState::exportError);
    }
}

// Sets no busy state while it runs: isBackupBusy stays as it was, and only holdsLibrary() shows
// that a reset is under way. The state changes at the end, when reset() puts it back to idle.
Task<> BackupController::factoryReset(bool keepPlayHistory) {
    auto alive = _alive;
    _errorMessage.reset();
    _error = nullptr;
    if (_libraryHeld) {
        noteFailure(std::make_exception_ptr(BackupBusyError("Another backup operation is running")));
        // Thrown outside the try block, so a refused reset does not run afterFactoryReset: the
        // library has not been touched and what the screens hold is still right.
        throw BackupBusyError(*_errorMessage);
    }
    LibraryClaim claim(_libraryHeld);
    SyncHold hold = _deps.syncHolds.hold("reset dei dati");
    try {
        if (_deps.waitForSync) {
            auto idle = _deps.waitForSync();
            co_await idle;
            if (!*alive) co_return;
        }
        auto service = _deps.resetService;
        if (!service) throw std::runtime_error("factory reset is not available");
        auto job = [service, keepPlayHistory] { service->reset(keepPlayHistory); };
        auto work = onWorker<void>(std::move(job));
        co_await work;
        if (!*alive) co_return;
        // Runs before reset(), so the caches and settings are already renewed when idle is
        // published.
        if (_deps.afterFactoryReset) _deps.afterFactoryReset();
        if (_deps.clearSetlistFilter) _deps.clearSetlistFilter();
        reset();
    } catch (...) {
        auto error = std::current_exception();
        // reset() is not called on this path, because it would wipe the error noted here; the
        // opened archive and the chosen options stay too.
        if (*alive) {
            noteFailure(error);
            // The database part may have committed: what the screens hold is stale.
            if (_deps.afterFactoryReset) _deps.afterFactoryReset();
        }
        std::rethrow_exception(error);
    }
}

// The idle state is set last, so whoever reacts to it finds the other members already cleared. The
// library flag is left alone, since factoryReset calls this while its own claim still stands.
void BackupController::reset() {
    _lastExport.reset();
    _errorMessage.reset();
    _error = nullptr;
    _openedBackup.reset();
    _openedPath.reset();
    _restorePreview.reset();
    resolutions.clear();
    includeScores = includeSetlists = includeAppSettings = includePlayHistory = true;
    respectTombstones = false;
    sharedVersionLabel.reset();
    _state.set(BackupState::idle);
}

const Provider<RestoreProgressNotifier> restoreProgressProvider{
    "restoreProgress", [](ProviderScope&) { return std::make_shared<RestoreProgressNotifier>(); }};

const Provider<LocalDataResetService> localDataResetServiceProvider{
    "localDataResetService", [](ProviderScope& scope) {
        // Both folders come from the backup service's options, so the reset cleans the same places
        // the backups work with.
        auto backups = scope.share(backupServiceProvider);
        auto appData = backups->options().appDataFolder;
        auto temporary = backups->options().temporaryFolder;
        auto files = std::make_shared<const AppFileCleanupService>([appData] { return appData; },
                                                                   [temporary] { return temporary; });
        std::weak_ptr<PreferencesStore> preferences = scope.share(preferencesStoreProvider);
        return std::make_shared<LocalDataResetService>(LocalDataResetDeps{
            .database = scope.get(appDatabaseProvider),
            .files = files,
            .clearPreferences =
                [preferences] {
                    // The service does not keep the preferences store alive. A store that is gone,
                    // or one that reports it was not cleared, fails the reset instead of letting
                    // it pass with the old preferences in place.
                    auto store = preferences.lock();
                    if (!store || !store->clear()) throw std::logic_error("the preferences were not cleared");
                    // The reset's later steps and the next start read what is on disk.
                    if (auto* json = dynamic_cast<JsonPreferencesStore*>(store.get())) json->flush();
                },
        });
    }};

const Provider<ChordProLibraryExporter> chordProLibraryExporterProvider{
    "chordProLibraryExporter", [](ProviderScope& scope) {
        // The returned function shares ownership of the service, so a copy already handed to the
        // worker can finish even if the provider's own object is released.
        std::shared_ptr<ChordProExportService> service = scope.share(chordProExportServiceProvider);
        return std::make_shared<ChordProLibraryExporter>([service](const ChordProLibraryRequest& request) {
            return service->exportLibrary(request.collectionFolders, request.collectionUuid, request.unknownArtist,
                                          request.versionNames);
        });
    }};

const Provider<BackupController> backupProvider{"backup", [](ProviderScope& scope) {
    auto backups = scope.share(backupServiceProvider);
    // Only the raw pointer goes into the controller, and this local owner ends with the lambda.
    // That is why AwakeHold checks the life token before it releases. Without a window the pointer
    // stays null and restores run without holding the screen.
    std::shared_ptr<ScreenAwake> awake;
    try {
        awake = scope.share(screenAwakeProvider);
    } catch (const std::exception& e) {
        // A scope without a window (tools, some tests): the screen is not held.
        AppLogger::warning(std::string("backup_screen_awake_unavailable: ") + e.what(), kBackupProviderTag);
    }
    auto exporter = scope.share(chordProLibraryExporterProvider);
    // These raw pointers, and the scope captured by reference below, are used by callbacks stored
    // in the controller, so the scope and these objects must outlive any call to them.
    auto* filters = &scope.get(setlistFilterProvider);
    auto* cache = &scope.get(scoreMemoryCacheProvider);
    auto* settings = &scope.get(appSettingsProvider);
    auto crash = scope.share(crashReportingServiceProvider);
    auto* crashSwitch = &scope.get(crashReportingEnabledProvider);
    return std::make_shared<BackupController>(BackupControllerDeps{
        .service = backups,
        .worker = scope.share(backupWorkerProvider),
        .backupsFolder = backups->options().appDataFolder / "backups",
        .settings = *settings,
        .syncHolds = scope.get(syncHoldsProvider),
        .screenAwake = awake.get(),
        .progress = scope.get(restoreProgressProvider),
        .analytics = analyticsOf(&scope),
        .chooser = scope.share(backupFileChooserProvider),
        .exportChordProLibrary = exporter ? *exporter : ChordProLibraryExporter{},
        .resetService = scope.share(localDataResetServiceProvider),
        .clearSetlistFilter = [filters] { filters->set(SetlistFilter::all()); },
        .afterFactoryReset =
            [cache, settings, crash, crashSwitch, &scope] {
                cache->clear();
                // The sync state is gone with the library: the card starts
                // off and the engine is built again at its next use.
                if (auto sync = scope.peek(syncControllerProvider)) sync->rebuildAfterReset();
                settings->reloadFromStorage();
                // Crash reporting goes back on, as on a fresh install.
                if (crash) {
                    auto turnOn = crash->setEnabled(true);
                    // The callback captures the task to ask for its outcome. The refresh runs
                    // after a failure as well, so the switch is read again instead of being
                    // assumed on.
                    turnOn.onDone([turnOn, crashSwitch] {
                        if (turnOn.failed()) AppLogger::warning("crash_reporting_default_not_restored", kBackupProviderTag);
                        crashSwitch->refresh();
                    });
                }
            },
        // Only a controller that exists can have a run in flight.
        .waitForSync = [&scope]() -> Task<> {
            // This lambda is an ordinary function that returns a task, not a coroutine. The
            // controller pointer it finds is passed by value to backupWaitForSync, which keeps it
            // during the wait; with no controller the task is ready at once.
            auto sync = scope.peek(syncControllerProvider);
            return sync ? backupWaitForSync(sync) : readyTask();
        },
    });
}};

}  // namespace bramet
