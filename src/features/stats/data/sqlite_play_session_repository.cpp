/*
 * Keeps the play history in SQLite and computes the usage totals from it. Public methods other
 * than `watchDailyUsage` pack their arguments into one job for `runThen`, along with the caller's
 * callback and the context; the job calls one of the methods ending in `In`, which do the SQL on
 * the session they are given. The rules sit in those: sessions are inserted once by uuid, devices
 * are found or made by `resolveDevice`, and a merge does both in one transaction.
 * `watchDailyUsage` registers a query that is run again when sessions change.
 */
#include "features/stats/data/sqlite_play_session_repository.hpp"

#include <map>
#include <unordered_map>

#include "core/data/database/date_time_codec.hpp"
#include "core/data/database/table_instance.hpp"
#include "core/domain/analytics/analytics_service.hpp"
#include "core/text/text.hpp"

namespace bramet {

namespace {

using std::chrono::seconds;

// The daily totals read this table alone, so a change to the devices need not wake the watch.
const TableSet kSessionTables{"play_sessions"};

// Gives none for a missing column, for NULL and for a value that is not text; numbers are not
// converted.
std::optional<std::string> sessionOptionalText(const ResultRow& row, std::string_view label) {
    const SqlValue* value = row.find(label);
    if (value == nullptr) return std::nullopt;
    if (auto* s = std::get_if<std::string>(value)) return *s;
    return std::nullopt;
}

// The fallback covers a missing column, NULL and text. A floating-point value is cut toward zero,
// so 12.9 gives 12.
std::int64_t sessionIntOr(const ResultRow& row, std::string_view label, std::int64_t fallback = 0) {
    const SqlValue* value = row.find(label);
    if (value == nullptr) return fallback;
    if (auto* i = std::get_if<std::int64_t>(value)) return *i;
    if (auto* d = std::get_if<double>(value)) return static_cast<std::int64_t>(*d);
    return fallback;
}

DateTime localInstant(std::chrono::system_clock::time_point moment) {
    return DateTime::local(std::chrono::time_point_cast<std::chrono::microseconds>(moment));
}

// Both bounds are whole local days, compared as day texts (which order
// correctly for four-digit years).
std::pair<std::string, std::vector<SqlValue>> dayRange(std::optional<PlaySessionRepository::Instant> first,
                                                       std::optional<PlaySessionRepository::Instant> last) {
    // Conditions and values grow in step, so each `?` meets its own value. Both bounds give
    // "local_day >= ? AND local_day <= ?" with two values; `last` alone gives one condition and
    // one value.
    std::vector<std::string> conditions;
    std::vector<SqlValue> args;
    if (first) {
        conditions.emplace_back("local_day >= ?");
        args.emplace_back(localDayOf(*first));
    }
    if (last) {
        conditions.emplace_back("local_day <= ?");
        args.emplace_back(localDayOf(*last));
    }
    // Without bounds the clause is empty and the query covers the whole history. Otherwise it
    // starts with a space, because `totalDurationIn` appends it straight after the table name.
    if (conditions.empty()) return {std::string(), std::move(args)};
    return {" WHERE " + text::join(conditions, " AND "), std::move(args)};
}

// Insert-or-ignore: a session whose uuid is stored already stays as it is.
void insertRow(DatabaseSession& session, const PlaySession& record, std::optional<std::int64_t> deviceId) {
    PlaySessionsTableCompanion others;
    others.scoreUuid = record.scoreUuid;
    others.deviceId = deviceId;
    others.usedAutoscroll = record.usedAutoscroll;
    others.usedMetronome = record.usedMetronome;
    others.setlistUuid = record.setlistUuid;
    // The duration is stored in whole seconds and the rest is cut: 95.8 seconds become 95. The
    // device goes in as its row id, so its row has to be resolved before this call.
    session.insert(tableOf<PlaySessionsTableTable>(),
                   PlaySessionsTableCompanion::insert(record.uuid, record.startedAt, record.localDay, record.localHour,
                                                      std::chrono::duration_cast<seconds>(record.duration).count(),
                                                      record.source, others),
                   InsertMode::insertOrIgnore);
}

}  // namespace

SqlitePlaySessionRepository::SqlitePlaySessionRepository(AppDatabase& database, GMainContext* context)
    : _database(database), _context(context) {}

// Returns the row id for a device uuid, inserting the device when it is first seen, or none when
// there is no uuid. For a known device `at` is compared with the stored last-seen time: a later
// sighting moves that time and may bring a new name, an older one changes nothing.
std::optional<std::int64_t> SqlitePlaySessionRepository::resolveDevice(DatabaseSession& session,
                                                                      const std::optional<std::string>& uuid,
                                                                      const std::optional<std::string>& name,
                                                                      const DateTime& at) {
    if (!uuid || uuid->empty()) return std::nullopt;
    const auto& devices = tableOf<PlayDevicesTableTable>();
    auto stored = session.selectSingle(devices, "uuid = ?", {*uuid});
    // An empty name counts as no name: it cannot overwrite a stored one, and a new device then
    // takes its uuid as its name.
    const bool hasName = name && !name->empty();
    if (!stored) {
        return session.insert(devices, PlayDevicesTableCompanion::insert(*uuid, hasName ? *name : *uuid, at));
    }
    const auto atUs = at.microsecondsSinceEpoch();
    const auto seenUs = stored->lastSeenAt.microsecondsSinceEpoch();
    const bool later = atUs > seenUs;
    // At the same instant the greater name in UTF-16 order wins, so the result does not depend on
    // which came first: "Casa" and "Studio" seen at one time end as "Studio" either way.
    const bool rename = hasName && *name != stored->name &&
                        (later || (atUs == seenUs && text::toUtf16(*name) > text::toUtf16(stored->name)));
    if (rename || later) {
        PlayDevicesTableCompanion form;
        // The two conditions are separate: a tie can change the name alone, and a later sighting
        // without a name changes the time alone.
        if (rename) form.name = *name;
        if (later) form.lastSeenAt = at;
        session.update(devices, form, "id = ?", {stored->id});
    }
    return stored->id;
}

void SqlitePlaySessionRepository::recordIn(DatabaseSession& session, const PlaySession& record,
                                           const std::optional<std::string>& name) {
    // The device is resolved while the arguments are evaluated, so before the insert. A session
    // whose uuid is stored already can therefore still update its device's name or last-seen time.
    insertRow(session, record, resolveDevice(session, record.deviceUuid, name, record.startedAt));
}

// Sessions refer to devices by a row id that has meaning only in this database, so it is turned
// back into the uuid before leaving. The map is read once up front, which avoids a query per
// session.
std::vector<PlaySession> SqlitePlaySessionRepository::allSessionsIn(DatabaseSession& session) {
    std::unordered_map<std::int64_t, std::string> deviceUuids;
    for (auto& device : session.selectAll(tableOf<PlayDevicesTableTable>())) {
        deviceUuids.emplace(device.id, std::move(device.uuid));
    }
    std::vector<PlaySession> out;
    for (auto& row : session.selectAll(tableOf<PlaySessionsTableTable>())) {
        PlaySession s;
        s.uuid = std::move(row.uuid);
        s.scoreUuid = std::move(row.scoreUuid);
        // A session without a device, or with an id that has no device row, goes out without a
        // device uuid.
        if (row.deviceId) {
            if (auto it = deviceUuids.find(*row.deviceId); it != deviceUuids.end()) s.deviceUuid = it->second;
        }
        s.startedAt = row.startedAt;
        s.localDay = std::move(row.localDay);
        s.localHour = static_cast<int>(row.localHour);
        s.duration = seconds(row.durationSec);
        s.usedAutoscroll = row.usedAutoscroll;
        s.usedMetronome = row.usedMetronome;
        s.source = row.source;
        s.setlistUuid = std::move(row.setlistUuid);
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<PlayDevice> SqlitePlaySessionRepository::allDevicesIn(DatabaseSession& session) {
    std::vector<PlayDevice> out;
    for (auto& row : session.selectAll(tableOf<PlayDevicesTableTable>())) {
        out.push_back(PlayDevice{std::move(row.uuid), std::move(row.name), row.lastSeenAt});
    }
    return out;
}

// Tells which of the given uuids are stored. It asks in chunks because SQLite limits the bound
// values of one statement: with a chunk of 3, seven uuids would take queries of 3, 3 and 1. An
// empty list runs no query at all.
std::set<std::string> SqlitePlaySessionRepository::existingUuids(DatabaseSession& session,
                                                                 const std::vector<std::string>& uuids) {
    std::set<std::string> out;
    for (std::size_t from = 0; from < uuids.size(); from += kUuidChunk) {
        const std::size_t count = std::min(kUuidChunk, uuids.size() - from);
        std::string sql = "SELECT uuid FROM play_sessions WHERE uuid IN (";
        std::vector<SqlValue> args;
        args.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            // The comma goes before each mark but the first, giving "?,?,?" for three values.
            sql += i == 0 ? "?" : ",?";
            args.emplace_back(uuids[from + i]);
        }
        sql += ")";
        for (const auto& row : session.select(sql, args)) out.insert(row.readText("uuid"));
    }
    return out;
}

// Adds the given history to this one and leaves sessions stored already as they are. Devices go
// first, so that their names and times are in place and the sessions can use their row ids.
// Everything shares one transaction, so an error midway leaves no half-merged history. With
// nothing given, no transaction is opened.
std::int64_t SqlitePlaySessionRepository::mergeIn(DatabaseSession& session, const std::vector<PlaySession>& sessions,
                                                  const std::vector<PlayDevice>& devices) {
    if (sessions.empty() && devices.empty()) return 0;
    return session.transaction([&] {
        std::map<std::string, std::int64_t> keys;
        for (const auto& device : devices) {
            // A device with an empty uuid gets no row and no entry in `keys`.
            if (auto key = resolveDevice(session, device.uuid, device.name, device.lastSeenAt)) {
                keys[device.uuid] = *key;
            }
        }
        std::vector<std::string> uuids;
        uuids.reserve(sessions.size());
        for (const auto& s : sessions) uuids.push_back(s.uuid);
        const auto stored = existingUuids(session, uuids);
        std::int64_t count = 0;
        for (const auto& s : sessions) {
            // Skipped before the device lookup, so unlike in `recordIn` a session known already
            // does not move its device's last-seen time.
            if (stored.contains(s.uuid)) continue;
            // A device known only from its sessions is named after its uuid.
            std::optional<std::int64_t> key;
            if (s.deviceUuid) {
                if (auto it = keys.find(*s.deviceUuid); it != keys.end()) key = it->second;
            }
            // The session's start serves as the sighting time. The id is not added to `keys`, so
            // each further new session of such a device comes through here again and can move its
            // last-seen time forward. A session without a device uuid keeps no key.
            if (!key) key = resolveDevice(session, s.deviceUuid, std::nullopt, s.startedAt);
            insertRow(session, s, key);
            ++count;
        }
        return count;
    });
}

// A session that began exactly at `instant` stays. So does one whose stored start `julianday`
// cannot read: that gives NULL, and a comparison with NULL is not true.
std::int64_t SqlitePlaySessionRepository::deleteBeforeIn(DatabaseSession& session, const DateTime& instant) {
    // Stored texts mix "Z" and offset forms: compare them as instants.
    return session.deleteWhere(tableOf<PlaySessionsTableTable>(), "julianday(started_at) < julianday(?)",
                               {dateTimeToSql(instant)});
}

std::int64_t SqlitePlaySessionRepository::countIn(DatabaseSession& session) {
    // COUNT without GROUP BY gives one row even for an empty table, so `front()` has a row to
    // read.
    return session.select("SELECT COUNT(*) AS c FROM play_sessions").front().readInt("c");
}

seconds SqlitePlaySessionRepository::totalDurationIn(DatabaseSession& session, std::optional<Instant> first,
                                                     std::optional<Instant> last) {
    auto [where, args] = dayRange(first, last);
    // SUM over no rows is NULL; COALESCE turns it into 0, so a range without sessions gives zero
    // seconds.
    auto rows = session.select("SELECT COALESCE(SUM(duration_sec), 0) AS total FROM play_sessions" + where, args);
    return seconds(sessionIntOr(rows.front(), "total"));
}

// Days without a session have no entry, so a caller that needs an unbroken calendar has to fill
// the gaps.
std::vector<DailyUsage> SqlitePlaySessionRepository::dailyUsageIn(DatabaseSession& session) {
    std::vector<DailyUsage> out;
    session.forEachRow(
        "SELECT local_day AS day, SUM(duration_sec) AS total FROM play_sessions GROUP BY local_day "
        "ORDER BY local_day ASC",
        {}, [&](const RowView& row) {
            // Columns are read by position here, 0 for the day and 1 for the total, so this must
            // change together with the SELECT list.
            out.push_back(DailyUsage{std::string(row.textView(0).value_or("")),
                                     seconds(row.optional<std::int64_t>(1, "play_sessions", "total").value_or(0))});
        });
    return out;
}

// Hours without a session are left out rather than given as zero. A session counts whole under its
// one stored hour, even when it ran on into the next.
std::vector<HourlyUsage> SqlitePlaySessionRepository::usageByHourIn(DatabaseSession& session) {
    std::vector<HourlyUsage> out;
    for (const auto& row : session.select(
             "SELECT local_hour AS hour, SUM(duration_sec) AS total FROM play_sessions GROUP BY local_hour "
             "ORDER BY local_hour ASC")) {
        out.push_back(HourlyUsage{static_cast<int>(sessionIntOr(row, "hour")), seconds(sessionIntOr(row, "total"))});
    }
    return out;
}

// The LEFT JOIN keeps sessions that have no device: GROUP BY puts their NULL ids into one group,
// which comes out without a name. A group holds at most one device, so MIN only picks that
// device's uuid in a form a grouped query allows.
std::vector<DeviceUsage> SqlitePlaySessionRepository::usageByDeviceIn(DatabaseSession& session) {
    std::vector<DeviceUsage> out;
    // Equal totals keep one order between reads: by the device's uuid.
    for (const auto& row : session.select(
             "SELECT d.name AS name, SUM(s.duration_sec) AS total, COUNT(*) AS sessions FROM play_sessions s "
             "LEFT JOIN play_devices d ON d.id = s.device_id GROUP BY s.device_id "
             "ORDER BY total DESC, MIN(d.uuid)")) {
        out.push_back(DeviceUsage{sessionOptionalText(row, "name"), seconds(sessionIntOr(row, "total")), sessionIntOr(row, "sessions")});
    }
    return out;
}

// Ranks songs, not versions: two versions of one song played for 600 and 300 seconds make one
// entry of 900. Time on a deleted version still counts toward its song, since the totals test only
// the song's own `deleted_at`; sessions whose version has no row left drop out in the join.
std::vector<ScoreUsage> SqlitePlaySessionRepository::topScoresIn(DatabaseSession& session,
                                                                 std::optional<Instant> since) {
    // The totals first, limited to ten songs; only those ten then look up
    // the version to open: the newest played one still live, else the live
    // one opened last. A song without a live version is dropped below.
    std::vector<SqlValue> args;
    std::string sessions;
    // Either branch yields the same two columns, one row per session here and one per version
    // below. The outer SUM adds up both forms, so the rest of the query need not know which it
    // got.
    if (since) {
        // A range reads only its days, through the day index.
        sessions = "SELECT score_uuid, duration_sec AS total FROM play_sessions WHERE local_day >= ?";
        args.emplace_back(localDayOf(*since));
    } else {
        // All time: summed per version in one pass, then the few thousand
        // versions are joined to their songs.
        sessions = "SELECT score_uuid, SUM(duration_sec) AS total FROM play_sessions GROUP BY score_uuid";
    }
    // Equal totals keep one order between reads: by the song's uuid.
    const std::string totals =
        "SELECT so.id AS song_id, so.uuid AS song_uuid, so.title AS title, so.artist AS artist, "
        "so.cover_art_path AS cover_art_path, SUM(g.total) AS total "
        "FROM (" + sessions + ") g JOIN scores sc ON sc.uuid = g.score_uuid JOIN songs so ON so.id = sc.song_id "
        "WHERE so.deleted_at IS NULL GROUP BY so.id ORDER BY total DESC, so.uuid LIMIT ?";
    // Pushed after the day, if there is one, because the `?` of the inner query stands before that
    // of LIMIT in the final text.
    args.emplace_back(static_cast<std::int64_t>(kTopScores));
    // COALESCE moves on to the second lookup when no live version of the song was ever played, and
    // gives NULL when there is no live version at all. The ranking is repeated at the end because
    // SQL does not promise that a subquery's order survives.
    const std::string sql =
        "SELECT t.title AS title, t.artist AS artist, t.cover_art_path AS cover_art_path, t.total AS total, "
        "COALESCE((SELECT v.uuid FROM scores v JOIN play_sessions q ON q.score_uuid = v.uuid "
        "  WHERE v.song_id = t.song_id AND v.deleted_at IS NULL ORDER BY julianday(q.started_at) DESC, v.uuid "
        "  LIMIT 1), "
        " (SELECT v.uuid FROM scores v WHERE v.song_id = t.song_id AND v.deleted_at IS NULL "
        "  ORDER BY julianday(v.last_accessed_at) DESC, v.uuid LIMIT 1)) AS open_uuid "
        "FROM (" + totals + ") t ORDER BY t.total DESC, t.song_uuid";
    std::vector<ScoreUsage> out;
    for (const auto& row : session.select(sql, args)) {
        // This runs after the LIMIT, so a dropped song is not replaced by the next one and the
        // list can be shorter than `kTopScores`.
        if (!sessionOptionalText(row, "open_uuid")) continue;
        out.push_back(ScoreUsage{sessionOptionalText(row, "title"), sessionOptionalText(row, "artist"),
                                 sessionOptionalText(row, "cover_art_path"), seconds(sessionIntOr(row, "total"))});
    }
    return out;
}

void SqlitePlaySessionRepository::recordSession(PlaySession session, std::optional<std::string> deviceName,
                                                RepositoryDone<std::monostate> done) {
    // Session and name are moved into the job, which owns them until it has run.
    _database.runThen([session = std::move(session), name = std::move(deviceName)](
                          DatabaseSession& db) { recordIn(db, session, name); },
                      std::move(done), _context);
}

void SqlitePlaySessionRepository::getAllSessions(RepositoryDone<std::vector<PlaySession>> done) {
    _database.runThen([](DatabaseSession& db) { return allSessionsIn(db); }, std::move(done), _context);
}

void SqlitePlaySessionRepository::getAllDevices(RepositoryDone<std::vector<PlayDevice>> done) {
    _database.runThen([](DatabaseSession& db) { return allDevicesIn(db); }, std::move(done), _context);
}

void SqlitePlaySessionRepository::mergeSessions(std::vector<PlaySession> sessions, std::vector<PlayDevice> devices,
                                                RepositoryDone<std::int64_t> done) {
    // The job owns both lists and lends them to `mergeIn` by reference, so the caller's vectors
    // need not outlive this call.
    _database.runThen([sessions = std::move(sessions), devices = std::move(devices)](
                          DatabaseSession& db) { return mergeIn(db, sessions, devices); },
                      std::move(done), _context);
}

void SqlitePlaySessionRepository::deleteSessionsBefore(Instant instant, RepositoryDone<std::int64_t> done) {
    _database.runThen([at = localInstant(instant)](DatabaseSession& db) { return deleteBeforeIn(db, at); },
                      std::move(done), _context);
}

void SqlitePlaySessionRepository::countSessions(RepositoryDone<std::int64_t> done) {
    _database.runThen([](DatabaseSession& db) { return countIn(db); }, std::move(done), _context);
}

void SqlitePlaySessionRepository::getTotalDuration(std::optional<Instant> first, std::optional<Instant> last,
                                                   RepositoryDone<seconds> done) {
    // The bounds are copied in as instants and become local day texts only inside the job, through
    // `dayRange`.
    _database.runThen([first, last](DatabaseSession& db) { return totalDurationIn(db, first, last); },
                      std::move(done), _context);
}

StreamSubscription SqlitePlaySessionRepository::watchDailyUsage(StreamListener<std::vector<DailyUsage>> listener) {
    // The shared pointer ends up in the subscription's callback alone. Running the callback
    // releases the watch handle; a second run finds the pointer empty and does nothing.
    auto handle = std::make_shared<WatchHandle>(_database.watch<std::vector<DailyUsage>>(
        kSessionTables, [](DatabaseSession& db) { return dailyUsageIn(db); }, std::move(listener),
        WatchOptions{.context = _context}));
    return StreamSubscription([handle]() mutable { handle.reset(); });
}

void SqlitePlaySessionRepository::getUsageByHour(RepositoryDone<std::vector<HourlyUsage>> done) {
    _database.runThen([](DatabaseSession& db) { return usageByHourIn(db); }, std::move(done), _context);
}

void SqlitePlaySessionRepository::getUsageByDevice(RepositoryDone<std::vector<DeviceUsage>> done) {
    _database.runThen([](DatabaseSession& db) { return usageByDeviceIn(db); }, std::move(done), _context);
}

void SqlitePlaySessionRepository::getTopScores(std::optional<Instant> since,
                                               RepositoryDone<std::vector<ScoreUsage>> done) {
    // An empty `since` selects the all-time branch of `topScoresIn`.
    _database.runThen([since](DatabaseSession& db) { return topScoresIn(db, since); }, std::move(done), _context);
}

}  // namespace bramet
