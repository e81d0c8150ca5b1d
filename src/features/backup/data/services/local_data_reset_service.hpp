#pragma once

// The factory reset: empties the library in one transaction of the main
// database, then compacts the file and clears the preferences, the app's own
// file folders and its private temp folder, puts crash reporting back on and
// writes default settings. The local backups ("backups" in the app-data
// folder), the default collection row, chord voicing choices and custom
// chord shapes stay; the play history stays when asked.
//
// `reset` blocks on the database worker and on the disk: call it from a
// worker thread, never from the GTK main thread.

#include <functional>
#include <memory>

#include "core/domain/date_time.hpp"

namespace bramet {

class AppDatabase;
class AppFileCleanupService;
class DatabaseSession;

struct LocalDataResetDeps {
    AppDatabase& database;
    std::shared_ptr<const AppFileCleanupService> files;
    // Throws when the preferences could not be cleared.
    std::function<void()> clearPreferences;
    // Throws when crash reporting could not be switched back on.
    std::function<void()> restoreCrashReportingDefault;
    std::function<DateTime()> clock = &DateTime::nowLocal;
    // Compacts the emptied file; "VACUUM" unless a test gives another.
    std::function<void(DatabaseSession&)> vacuum;
};

class LocalDataResetService {
public:
    explicit LocalDataResetService(LocalDataResetDeps deps) : _deps(std::move(deps)) {}

    // A failed transaction changes nothing and its error comes out at once;
    // after it every clean-up step is tried, and their errors come out
    // together as LocalDataCleanupException("factory reset").
    void reset(bool keepPlayHistory);

private:
    LocalDataResetDeps _deps;
};

}  // namespace bramet
