#pragma once

#include <exception>

// Brings the app from the engine's call to its first screen: resolves the
// app-data folder, opens the library database (its first query creates or
// upgrades the schema), makes the read-only viewer database, removes the
// files of the earlier storage engine, then shows the root under a provider
// scope with the databases given as overrides; once the root's first frame
// is drawn, reads the rest of the library and starts the library's
// housekeeping without waiting for it. A failure anywhere shows the database
// error screen; its "Retry" closes what the failed attempt made and starts
// again. No file or SQL work runs on the main thread: the folder and the
// legacy files are handled on a worker, the database on its connection's.
// Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm/widget.h>
#include <sigc++/signal.h>

#include "core/data/database/storage_error.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/providers/subscriptions.hpp"
#include "core/utils/task.hpp"

namespace bramet {

class AppDatabase;
class AnalyticsService;
class AssetBundle;
class CrashReportingService;
class LicenseRegistry;
class AfterFirstFrame;
class AppRoot;
class DatabaseErrorScreen;
class LibraryFirstPage;

// The two files an earlier storage engine left in the app-data folder,
// data file first.
inline const std::vector<std::string> kLegacyDatabaseFiles{"bramet.store", "bramet.store.lock"};

// Deletes each legacy file present (one warning per failure; the other file
// is still tried). Any thread; never throws.
void removeLegacyDatabaseFiles(const std::filesystem::path& appDataFolder);

// The two services made once per process, before the first attempt, and
// given to every attempt (a retry included).
struct AppServices {
    std::shared_ptr<CrashReportingService> crashReporting;
    std::shared_ptr<AnalyticsService> analytics;
};

// Starts crash reporting, installs its hooks, then makes the analytics
// service (each finished before the next). Never fails.
Task<AppServices> startAppServices();

// How long a built root waits for the first screen's inputs (the settings
// and the library's first page) before it shows without them.
inline constexpr unsigned kFirstScreenWaitMs = 250;

// How long after the root shows the rest of the library and the housekeeping
// start at the latest, when the root's first frame is not drawn by then.
inline constexpr unsigned kAfterFirstFrameWaitMs = 1000;

struct StartUpOptions {
    // Crash reporting and analytics (none: the scope's do-nothing ones).
    AppServices services{};
    // Resolves (and creates) the app-data folder; runs on a worker.
    std::function<std::filesystem::path()> appDataFolder{};
    // Puts the root or the error screen in the window, replacing what was there.
    std::function<void(Gtk::Widget&)> show{};
    // The size of the window the root goes in, width then height (none: not
    // known). The first page is then built in the form that size takes,
    // rather than built narrow and again wide once the root is in the window.
    std::function<std::optional<std::pair<int, int>>()> windowSize{};
    // More values for the root scope (tests give fakes here).
    ProviderScope::Overrides overrides{};
    // Runs the library's housekeeping once the root's first frame is drawn.
    bool maintenance = true;
    // Called once the housekeeping has finished (tests).
    std::function<void()> maintenanceFinished{};
    // Where the shipped licence texts are read from (the installed assets by default).
    std::shared_ptr<const AssetBundle> assets{};
};

class AppStartUp {
public:
    enum class Phase { idle, opening, running, failed };

    explicit AppStartUp(StartUpOptions options);
    ~AppStartUp();
    AppStartUp(const AppStartUp&) = delete;
    AppStartUp& operator=(const AppStartUp&) = delete;

    // Starts an attempt; the error screen's "Retry" calls it again.
    void startApp();

    Phase phase() const { return _phase; }
    sigc::signal<void(Phase)>& signalPhase() { return _phaseChanged; }
    // The root scope and root while running.
    ProviderScope* scope() const { return _scope.get(); }
    AppRoot* root() const { return _root.get(); }
    DatabaseErrorScreen* errorScreen() const { return _errorScreen.get(); }
    // The shipped licences, registered once at construction.
    LicenseRegistry& licenses() const { return *_licenses; }

private:
    void closeAttempt();
    void onFolder(unsigned attempt, std::filesystem::path folder);
    void onDatabaseOpened(unsigned attempt, std::filesystem::path folder);
    void onLegacyRemoved(unsigned attempt);
    void showRootWhenReady();
    void showRoot();
    void startAfterFirstFrame();
    void warmNetworkWhenSyncIsOn();
    // `kind` none: judged from the error alone.
    void fail(std::exception_ptr error, std::optional<StorageErrorKind> kind = std::nullopt);
    void setPhase(Phase phase);

    StartUpOptions _options;
    Phase _phase = Phase::idle;
    unsigned _attempt = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::shared_ptr<LicenseRegistry> _licenses;
    std::filesystem::path _folder;
    std::shared_ptr<AppDatabase> _database;
    std::shared_ptr<AppDatabase> _viewerDatabase;
    std::unique_ptr<ProviderScope> _scope;
    std::unique_ptr<AppRoot> _root;
    // Held from the root's build until it shows: the first screen's page.
    std::shared_ptr<LibraryFirstPage> _firstPage;
    Subscriptions _firstScreenWait;
    std::unique_ptr<AfterFirstFrame> _afterFirstFrame;
    Subscriptions _afterFirstFrameWait;
    // Until sync is found on (the controller's first load may still run).
    Subscriptions _syncOnWait;
    std::unique_ptr<DatabaseErrorScreen> _errorScreen;
    sigc::signal<void(Phase)> _phaseChanged;
};

}  // namespace bramet
