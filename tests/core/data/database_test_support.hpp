#pragma once

// Shared helpers of the database tests: a library file in a temp folder,
// a pinned time zone, and a bounded wait on a GLib main context.

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/database/app_database.hpp"
#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"

namespace bramet::test {

// Sets TZ for the scope of the object and restores the previous value.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) _previous = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (_previous) {
            setenv("TZ", _previous->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> _previous;
};

// Iterates `context` until `done` holds or the iteration budget is spent;
// each iteration blocks until a source is ready, so no sleeping is involved.
inline bool pumpUntil(GMainContext* context, const std::function<bool()>& done) {
    return pumpMainContextUntil(context, done);
}

// Runs every source that is ready now, without blocking.
inline void pumpPending(GMainContext* context) {
    while (g_main_context_iteration(context, FALSE)) {
    }
}

class LibraryFile {
public:
    LibraryFile() = default;
    std::unique_ptr<AppDatabase> openMain(AppDatabase::Options options = {}) const {
        return std::make_unique<AppDatabase>(openDatabaseConnection(_dir.path()), std::move(options));
    }
    std::unique_ptr<ViewerReadDatabase> openViewer(AppDatabase::Options options = {}) const {
        return std::make_unique<ViewerReadDatabase>(openViewerReadConnection(_dir.path()), std::move(options));
    }
    std::filesystem::path file() const { return databaseFile(_dir.path()); }
    const std::filesystem::path& folder() const { return _dir.path(); }

private:
    TempDir _dir;
};

// One statement on the database's worker, waited for.
inline void execute(AppDatabase& db, const std::string& sql, std::vector<SqlValue> args = {}) {
    db.run([&](DatabaseSession& s) { s.execute(sql, args); }).get();
}
inline std::vector<ResultRow> rows(AppDatabase& db, const std::string& sql, std::vector<SqlValue> args = {}) {
    return db.run([&](DatabaseSession& s) { return s.select(sql, args); }).get();
}
// The first column of the first row, as of a COUNT(*).
inline std::int64_t count(AppDatabase& db, const std::string& sql, std::vector<SqlValue> args = {}) {
    return std::get<std::int64_t>(rows(db, sql, std::move(args)).front().at(std::size_t{0}));
}

inline DateTime utcTime(std::int64_t ms) { return DateTime::fromMillisecondsSinceEpoch(ms, true); }

}  // namespace bramet::test
