#include "app/presentation/start_up.hpp"

#include <glib.h>
#include <glibmm/main.h>

#include "core/data/analytics/create_analytics_service.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/network/network_warm_up.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "core/data/preferences/json_preferences_store.hpp"
#include "core/data/services/private_files.hpp"
#include "core/data/services/tombstone_purge_service.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/after_first_frame.hpp"
#include "app/presentation/app_root.hpp"
#include "app/presentation/database_error_screen.hpp"
#include "app/providers/sync_providers.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_data_folder_provider.hpp"
#include "core/providers/app_providers.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "core/providers/post_back.hpp"
#include "core/router/wide_form.hpp"
#include "core/services/crash_reporting_service.hpp"
#include "core/services/license_registry.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/utils/app_data_directory.hpp"
#include "core/utils/app_version.hpp"
#include "core/utils/asset_bundle.hpp"
#include "core/utils/error_text.hpp"
#include "features/songs/data/library_startup_maintenance.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "features/songs/presentation/library_first_page.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_localizations.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "core/utils/worker_pool.hpp"

namespace bramet {

void removeLegacyDatabaseFiles(const std::filesystem::path& appDataFolder) {
    for (const auto& name : kLegacyDatabaseFiles) {
        std::error_code error;
        auto path = appDataFolder / name;
        bool present = std::filesystem::exists(path, error);
        if (!error && present && std::filesystem::remove(path, error) && !error) {
            AppLogger::info("Removed legacy database file: " + name, "Database");
            continue;
        }
        if (error) AppLogger::warning("Could not remove legacy database file " + name + ": " + error.message(), "Database");
    }
}

Task<AppServices> startAppServices() {
    AppServices services;
    services.crashReporting = co_await CrashReportingService::initializeFirebase();
    services.crashReporting->installGlobalHandlers();
    AnalyticsSetup setup;
    setup.baseUrl = analyticsBaseUrlSetting();
    setup.openPreferences = [] { return std::make_shared<JsonPreferencesStore>(appDataDirectory()); };
    setup.makeClient = [] { return std::make_shared<SoupHttpClient>(); };
    const char* const* languages = g_get_language_names();
    std::string locale = languages && languages[0] ? languages[0] : "";
    // The C locale names no language; the app then speaks English.
    std::string base = locale.substr(0, locale.find_first_of(".@"));
    setup.language = base.empty() || base == "C" || base == "POSIX" ? "en" : canonicalLanguageCode(locale);
    setup.version = std::string(appVersionText());
    services.analytics = co_await createAnalyticsService(std::move(setup));
    co_return services;
}

AppStartUp::AppStartUp(StartUpOptions options)
    : _options(std::move(options)), _licenses(std::make_shared<LicenseRegistry>()) {
    if (!_options.appDataFolder) _options.appDataFolder = &appDataDirectory;
    if (!_options.assets) _options.assets = std::make_shared<FileAssetBundle>();
    registerBundledAssetLicenses(*_licenses, _options.assets);
    registerCompiledLibraryLicenses(*_licenses, _options.assets);
}

AppStartUp::~AppStartUp() {
    *_alive = false;
    closeAttempt();
}

void AppStartUp::closeAttempt() {
    _firstScreenWait.clear();
    _afterFirstFrameWait.clear();
    _syncOnWait.clear();
    _afterFirstFrame.reset();
    _firstPage.reset();
    _root.reset();
    _scope.reset();
    // The failed attempt's connections close here, before a new one opens.
    _viewerDatabase.reset();
    _database.reset();
}

void AppStartUp::setPhase(Phase phase) {
    _phase = phase;
    _phaseChanged.emit(phase);
}

void AppStartUp::startApp() {
    closeAttempt();
    static const bool fontsRegistered = registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    (void)fontsRegistered;
    unsigned attempt = ++_attempt;
    setPhase(Phase::opening);
    // The folder lookup may create the folder: file work, off the main thread.
    runDetached([lookup = _options.appDataFolder, alive = _alive, attempt, this] {
        std::filesystem::path folder;
        std::exception_ptr error;
        try {
            folder = lookup();
            // Older versions left the library readable by other local users.
            if (int changed = tightenPrivateFiles(folder); changed > 0) {
                AppLogger::info("Made " + std::to_string(changed) + " library files private", "Database");
            }
        } catch (...) {
            error = std::current_exception();
        }
        postToMainLoop([alive, attempt, this, folder, error] {
            if (!*alive || attempt != _attempt) return;
            if (error) return fail(error);
            onFolder(attempt, folder);
        });
    });
}

void AppStartUp::onFolder(unsigned attempt, std::filesystem::path folder) {
    try {
        _folder = folder;
        AppLogger::debug("Opening database at: " + folder.string() + "/" + std::string(kDatabaseFileName), "Database");
        _database = std::make_shared<AppDatabase>(openDatabaseConnection(folder));
        // The reads ahead of the first frame take a few pages each; through
        // the map they would leave most of the file resident (see
        // holdMappedReads). The library's scans after that frame use it.
        _database->connection()->holdMappedReads();
        // The first query opens the file and creates or upgrades the schema.
        _database->runThen(
            [](DatabaseSession& session) { return session.select("SELECT * FROM app_settings").size(); },
            [alive = _alive, attempt, this, folder](Outcome<std::size_t> outcome) {
                if (!*alive || attempt != _attempt) return;
                if (!outcome.ok()) {
                    // What kind of failure it was may need a look at the
                    // folder: file work, off the main thread.
                    runDetached([alive, attempt, this, folder, error = outcome.error()] {
                        const StorageErrorKind kind = classifyLibraryOpenError(error, folder);
                        postToMainLoop([alive, attempt, this, error, kind] {
                            if (*alive && attempt == _attempt) fail(error, kind);
                        });
                    });
                    return;
                }
                onDatabaseOpened(attempt, folder);
            });
    } catch (...) {
        fail(std::current_exception());
    }
}

void AppStartUp::onDatabaseOpened(unsigned attempt, std::filesystem::path folder) {
    try {
        AppLogger::info("Database initialized successfully", "Database");
        // Opens at its first query; nothing is read from it here.
        AppDatabaseOptions viewerOptions;
        viewerOptions.updates = _database->updates();
        _viewerDatabase = std::make_shared<ViewerReadDatabase>(openViewerReadConnection(folder), viewerOptions);
        _viewerDatabase->connection()->holdMappedReads();
    } catch (...) {
        return fail(std::current_exception());
    }
    runDetached([alive = _alive, attempt, this, folder] {
        removeLegacyDatabaseFiles(folder);
        postToMainLoop([alive, attempt, this] {
            if (*alive && attempt == _attempt) onLegacyRemoved(attempt);
        });
    });
}

void AppStartUp::onLegacyRemoved(unsigned attempt) {
    try {
        ProviderScope::Overrides overrides{appDatabaseProvider.overrideWithValue(_database),
                                           viewerReadDatabaseProvider.overrideWithValue(_viewerDatabase),
                                           licenseRegistryProvider.overrideWithValue(_licenses),
                                           appDataFolderProvider.overrideWithValue(
                                               std::make_shared<AppDataFolder>(AppDataFolder{_folder}))};
        if (_options.services.crashReporting) {
            overrides.push_back(crashReportingServiceProvider.overrideWithValue(_options.services.crashReporting));
        }
        if (_options.services.analytics) {
            overrides.push_back(analyticsServiceProvider.overrideWithValue(_options.services.analytics));
        }
        // The sync controller over the real engine; a test's own override comes later and wins.
        overrides.push_back(boundSyncControllerOverride());
        overrides.push_back(boundSyncAccountSourceOverride());
        if (auto size = _options.windowSize ? _options.windowSize() : std::nullopt) {
            overrides.push_back(wideLayoutProvider.overrideWithValue(
                std::make_shared<WideLayoutFlag>(isWideSize(size->first, size->second))));
        }
        for (const auto& o : _options.overrides) overrides.push_back(o);
        _scope = std::make_unique<ProviderScope>(std::move(overrides));
        // What the first screen shows is asked for ahead of every other read
        // and read while the root is built; the library screen takes the same
        // page when it asks for one.
        (void)_scope->get(appSettingsProvider);
        _firstPage = _scope->get(libraryFirstPageProvider).watch();
        // The whole library is read once the first screen is painted (see
        // showRoot), not beside that frame.
        _scope->get(libraryReadStartProvider).hold();
        _root = std::make_unique<AppRoot>(*_scope);
    } catch (...) {
        return fail(std::current_exception());
    }
    showRootWhenReady();
}

// The root goes in the window once the settings and the first page are in,
// so its first frame has the chosen look and the library's rows, instead of
// the default look and a progress circle that the whole window is laid out
// and drawn again for a moment later. A slow read does not keep the window
// empty: after kFirstScreenWaitMs the root shows without them.
// The waits belong to this attempt: closing it disconnects them.
void AppStartUp::showRootWhenReady() {
    // The library list the root reads, if it made one.
    auto library = _scope->peek(scoreListControllerProvider);
    auto ready = [this, library] {
        if (_scope->get(appSettingsProvider).state().get().isLoading() || _firstPage->value().isLoading()) return false;
        // A first page without rows paints nothing of the library: the home
        // page has let the whole library go ahead of the first frame, which
        // then shows what it holds (the welcome of an empty library, say).
        const auto& page = _firstPage->value().value();
        const bool rows = page && *page && !(*page)->empty();
        return rows || !library || _scope->get(libraryReadStartProvider).held() || !library->value().isLoading();
    };
    if (ready()) return showRoot();
    auto check = [this, ready](const auto&) {
        if (ready()) showRoot();
    };
    _firstScreenWait += _scope->get(appSettingsProvider).state().signalChanged().connect(check);
    _firstScreenWait += _firstPage->state().signalChanged().connect(check);
    if (library) _firstScreenWait += library->state().signalChanged().connect(check);
    _firstScreenWait += Glib::signal_timeout().connect(
        [this] {
            showRoot();
            return false;
        },
        kFirstScreenWaitMs);
}

void AppStartUp::showRoot() {
    _firstScreenWait.clear();
    try {
        _errorScreen.reset();
        if (_options.show) _options.show(_root->widget());
        // The library screen holds the page from here on, as long as it needs it.
        _firstPage.reset();
        setPhase(Phase::running);
    } catch (...) {
        return fail(std::current_exception());
    }
    // The rest of the library and the housekeeping wait for the frame that
    // shows the first page: neither the reads of every song (each touches
    // the whole library file) nor the list's rebuild from them runs beside
    // that frame. A window that is not drawn by then (hidden, or covered
    // before it shows) gets them a moment later all the same.
    auto afterFirstFrame = [this] {
        _afterFirstFrameWait.clear();
        _afterFirstFrame.reset();
        startAfterFirstFrame();
    };
    _afterFirstFrame = std::make_unique<AfterFirstFrame>(_root->widget(), afterFirstFrame);
    _afterFirstFrameWait += Glib::signal_timeout().connect(
        [afterFirstFrame] {
            afterFirstFrame();
            return false;
        },
        kAfterFirstFrameWaitMs);
}

void AppStartUp::startAfterFirstFrame() {
    try {
        // Ahead of the library's scans on both workers.
        _database->connection()->allowMappedReads();
        _viewerDatabase->connection()->allowMappedReads();
        _scope->get(libraryReadStartProvider).release();
        warmNetworkWhenSyncIsOn();
        if (_options.maintenance) {
            auto finished = _options.maintenanceFinished;
            runLibraryStartupMaintenance(_scope->get(sqliteScoreRepositoryProvider),
                                         TombstonePurgeService(*_database), finished ? finished : [] {});
            // Partial archives and the files of a restore a crash interrupted;
            // runs on the database worker, ahead of any new restore.
            (void)_scope->get(backupServiceProvider).settleLeftovers();
        }
    } catch (...) {
        fail(std::current_exception());
    }
}

// A library that syncs makes its first request soon: the network stack is
// loaded now on a thread of its own, rather than inside that request on the
// main loop. The scope waits for the thread when it closes.
void AppStartUp::warmNetworkWhenSyncIsOn() {
    auto controller = _scope->peek(syncControllerProvider);
    if (!controller) return;  // nothing can sync before one is built; the engine warms up itself then
    auto warmIfOn = [this](const SyncUiState& state) {
        if (!state.enabled) return false;
        _syncOnWait.clear();
        _scope->get(networkWarmUpProvider).start();
        return true;
    };
    if (warmIfOn(controller->value())) return;
    _syncOnWait += controller->state().signalChanged().connect([warmIfOn](const SyncUiState& state) { warmIfOn(state); });
}

void AppStartUp::fail(std::exception_ptr error, std::optional<StorageErrorKind> kind) {
    const std::string detail = errorText(error);
    AppLogger::error("Failed to initialize the database", std::runtime_error(detail), "Database");
    closeAttempt();
    _errorScreen = std::make_unique<DatabaseErrorScreen>(
        [this, alive = _alive] {
            if (*alive) startApp();
        },
        kind.value_or(classifyStorageError(error)), detail);
    if (_options.show) _options.show(*_errorScreen);
    setPhase(Phase::failed);
}

}  // namespace bramet
