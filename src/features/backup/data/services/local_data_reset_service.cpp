/*
 * Empties the library in one transaction, then runs the clean-up steps in a fixed order on
 * whatever database and callbacks it was given. Waiting on the transaction's result rethrows its
 * error, so no step runs unless the rows are gone. After that a failing step is logged and its
 * error kept while the next ones still run, and the kept errors are thrown together at the end.
 */
#include "features/backup/data/services/local_data_reset_service.hpp"

#include <exception>
#include <vector>

#include "core/data/database/app_database.hpp"
#include "core/data/database/date_time_codec.hpp"
#include "core/data/services/app_file_cleanup_service.hpp"
#include "core/logging/app_logger.hpp"
#include "features/settings/data/sqlite_app_settings_repository.hpp"

namespace bramet {

namespace {

constexpr LogTag kLocalDataResetServiceTag = "LocalDataResetService";

void emptyLibrary(DatabaseSession& s, bool keepPlayHistory, const DateTime& now) {
    // Link and detail tables come before the tables they refer to, so no row is left pointing at a
    // deleted parent on the way.
    for (const char* table : {"setlist_items", "setlist_tag_links", "setlist_tags", "setlists", "song_tags",
                              "song_media_links", "score_settings", "tags", "scores", "songs"}) {
        s.execute(std::string("DELETE FROM ") + table);
    }
    s.execute("DELETE FROM collections WHERE id <> 1");
    // The row with id 1 outlives the reset, so its fields are put back by hand; clearing
    // deleted_at also revives it if it had been marked deleted.
    s.execute("UPDATE collections SET name = NULL, numbered = 0, position = 0, updated_at = ?, deleted_at = NULL "
              "WHERE id = 1",
              {SqlValue(dateTimeToSql(now))});
    s.execute("DELETE FROM app_settings");
    // The change marks the deletions above left go with the sync state.
    for (const char* table :
         {"sync_local_state", "sync_shadow_rows", "sync_shadow_refs", "sync_dirty", "sync_trigger_mute"}) {
        s.execute(std::string("DELETE FROM ") + table);
    }
    if (!keepPlayHistory) {
        s.execute("DELETE FROM play_sessions");
        s.execute("DELETE FROM play_devices");
    }
}

}  // namespace

void LocalDataResetService::reset(bool keepPlayHistory) {
    const DateTime now = _deps.clock();
    _deps.database.transaction([keepPlayHistory, now](DatabaseSession& s) { emptyLibrary(s, keepPlayHistory, now); })
        .get();

    std::vector<std::exception_ptr> errors;
    auto step = [&](const char* what, const std::function<void()>& run) {
        try {
            run();
        } catch (const std::exception& e) {
            AppLogger::error(std::string("Factory reset step failed: ") + what, e, kLocalDataResetServiceTag);
            errors.push_back(std::current_exception());
        }
    };
    // VACUUM cannot run inside a transaction in SQLite, hence a plain run once the deletions have
    // committed.
    step("vacuum", [&] {
        auto vacuum = _deps.vacuum;
        _deps.database
            .run([vacuum](DatabaseSession& s) {
                if (vacuum) {
                    vacuum(s);
                } else {
                    s.execute("VACUUM");
                }
            })
            .get();
    });
    step("preferences", [&] {
        // An unset callback counts as a failed step here, whereas the file and crash reporting
        // steps are skipped when theirs is unset.
        if (!_deps.clearPreferences) throw std::logic_error("the preferences were not cleared");
        _deps.clearPreferences();
    });
    step("files", [&] {
        if (_deps.files) _deps.files->clearPrivateFiles();
    });
    step("crash reporting", [&] {
        if (_deps.restoreCrashReportingDefault) _deps.restoreCrashReportingDefault();
    });
    // emptyLibrary deleted the app_settings rows, so the defaults are written anew.
    step("settings", [&] {
        _deps.database.run([](DatabaseSession& s) { SqliteAppSettingsRepository::saveIn(s, AppSettings::defaults()); })
            .get();
    });
    if (!errors.empty()) throw LocalDataCleanupException("factory reset", std::move(errors));
}

}  // namespace bramet
