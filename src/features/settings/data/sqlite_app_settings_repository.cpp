#include "features/settings/data/sqlite_app_settings_repository.hpp"

#include "core/data/database/table_instance.hpp"
#include "features/settings/data/app_settings_row_mapper.hpp"

namespace bramet {
namespace {

// "id" is an INTEGER PRIMARY KEY, so SQLite numbers a row inserted without
// an id itself (2, 3, ...) instead of taking the column default 1, and the
// insert never meets the conflict. Every writer therefore names row 1.
constexpr std::int64_t kSettingsRowId = 1;

// Descriptors made here, not borrowed from the database object, so a job
// still queued at shutdown never reaches a destroyed table.
}  // namespace

SqliteAppSettingsRepository::SqliteAppSettingsRepository(AppDatabase& database, Clock clock, GMainContext* context)
    : _database(database), _clock(std::move(clock)), _context(context) {}

void SqliteAppSettingsRepository::get(GetDone done) {
    _database.runThen(
        [](DatabaseSession& session) -> AppSettings { return getIn(session); },
        [done = std::move(done)](Outcome<AppSettings> outcome) {
            if (!done) return;
            if (outcome.ok()) {
                done(std::move(outcome.value()), nullptr);
            } else {
                done(std::nullopt, outcome.error());
            }
        },
        _context);
}

AppSettings SqliteAppSettingsRepository::getIn(DatabaseSession& session) {
    auto rows = session.selectAll(tableOf<AppSettingsTableTable>(), {}, {}, "ORDER BY id LIMIT 1");
    if (rows.empty()) return AppSettings::defaults();
    return AppSettingsRowMapper::toDomain(rows.front());
}

void SqliteAppSettingsRepository::saveIn(DatabaseSession& session, const AppSettings& settings) {
    auto form = AppSettingsRowMapper::toCompanion(settings);
    form.id = kSettingsRowId;
    session.upsert(tableOf<AppSettingsTableTable>(), form);
}

void SqliteAppSettingsRepository::save(AppSettings settings, Done done) {
    // Built here, on the calling thread, so the worker only runs the statement.
    auto form = AppSettingsRowMapper::toCompanion(settings);
    form.id = kSettingsRowId;
    _database.runThen([form = std::move(form)](DatabaseSession& session) { session.upsert(tableOf<AppSettingsTableTable>(), form); },
                      [done = std::move(done)](Outcome<std::monostate> outcome) {
                          if (done) done(outcome.error());
                      },
                      _context);
}

void SqliteAppSettingsRepository::saveDeviceIdentity(std::string deviceId, std::string deviceName, Done done) {
    auto form = AppSettingsTableCompanion::insert(_clock());
    form.id = kSettingsRowId;
    form.deviceId = std::optional<std::string>(deviceId);
    form.deviceName = std::optional<std::string>(deviceName);
    // On the existing row only the two device columns change; updated_at stays.
    AppSettingsTableCompanion onConflict;
    onConflict.deviceId = std::optional<std::string>(std::move(deviceId));
    onConflict.deviceName = std::optional<std::string>(std::move(deviceName));
    _database.runThen(
        [form = std::move(form), onConflict = std::move(onConflict)](DatabaseSession& session) {
            session.upsert(tableOf<AppSettingsTableTable>(), form, {}, &onConflict);
        },
        [done = std::move(done)](Outcome<std::monostate> outcome) {
            if (done) done(outcome.error());
        },
        _context);
}

}  // namespace bramet
