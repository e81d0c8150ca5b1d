#pragma once

// AppSettingsRepository over the main database: one statement per call on
// the connection's worker, answered on the GLib main context. Holds the
// database, never closes it. Main thread only.

#include <functional>

#include "core/data/database/app_database.hpp"
#include "features/settings/data/app_settings_repository.hpp"

namespace bramet {

class SqliteAppSettingsRepository final : public AppSettingsRepository {
public:
    using Clock = std::function<DateTime()>;

    // `context` null answers on the default main context.
    explicit SqliteAppSettingsRepository(AppDatabase& database, Clock clock = &DateTime::nowLocal,
                                         GMainContext* context = nullptr);

    void get(GetDone done) override;
    void save(AppSettings settings, Done done) override;
    void saveDeviceIdentity(std::string deviceId, std::string deviceName, Done done) override;
    // get and save inside the caller's work on the worker (backup restore).
    static AppSettings getIn(DatabaseSession& session);
    static void saveIn(DatabaseSession& session, const AppSettings& settings);

private:
    AppDatabase& _database;
    Clock _clock;
    GMainContext* _context;
};

}  // namespace bramet
