#pragma once

// The play history over the main database. Every statement runs on the
// database worker; a session closing during a restore queues behind it on
// that worker and never joins its transaction. The static members are the
// worker side, run inside the caller's work (backups, sync, benchmarks).

#include <functional>
#include <set>

#include "core/data/database/app_database.hpp"
#include "features/stats/data/play_session_repository.hpp"

namespace bramet {

class SqlitePlaySessionRepository : public PlaySessionRepository {
public:
    static constexpr std::size_t kUuidChunk = 500;
    static constexpr int kTopScores = 10;

    explicit SqlitePlaySessionRepository(AppDatabase& database, GMainContext* context = nullptr);

    void recordSession(PlaySession session, std::optional<std::string> deviceName,
                       RepositoryDone<std::monostate> done) override;
    void getAllSessions(RepositoryDone<std::vector<PlaySession>> done) override;
    void getAllDevices(RepositoryDone<std::vector<PlayDevice>> done) override;
    void mergeSessions(std::vector<PlaySession> sessions, std::vector<PlayDevice> devices,
                       RepositoryDone<std::int64_t> done) override;
    void deleteSessionsBefore(Instant instant, RepositoryDone<std::int64_t> done) override;
    void countSessions(RepositoryDone<std::int64_t> done) override;
    void getTotalDuration(std::optional<Instant> first, std::optional<Instant> last,
                          RepositoryDone<std::chrono::seconds> done) override;
    StreamSubscription watchDailyUsage(StreamListener<std::vector<DailyUsage>> listener) override;
    void getUsageByHour(RepositoryDone<std::vector<HourlyUsage>> done) override;
    void getUsageByDevice(RepositoryDone<std::vector<DeviceUsage>> done) override;
    void getTopScores(std::optional<Instant> since, RepositoryDone<std::vector<ScoreUsage>> done) override;

    // Worker side.
    // The device row's key for a uuid, creating or renaming it by the rule:
    // a later session renames, an earlier one never does, and two of the same
    // instant settle on the greater name. None for a missing or empty uuid.
    static std::optional<std::int64_t> resolveDevice(DatabaseSession& session, const std::optional<std::string>& uuid,
                                                     const std::optional<std::string>& name, const DateTime& at);
    static void recordIn(DatabaseSession& session, const PlaySession& record, const std::optional<std::string>& name);
    static std::vector<PlaySession> allSessionsIn(DatabaseSession& session);
    static std::vector<PlayDevice> allDevicesIn(DatabaseSession& session);
    static std::int64_t mergeIn(DatabaseSession& session, const std::vector<PlaySession>& sessions,
                                const std::vector<PlayDevice>& devices);
    // The given uuids that are stored, asked 500 at a time.
    static std::set<std::string> existingUuids(DatabaseSession& session, const std::vector<std::string>& uuids);
    static std::int64_t deleteBeforeIn(DatabaseSession& session, const DateTime& instant);
    static std::int64_t countIn(DatabaseSession& session);
    static std::chrono::seconds totalDurationIn(DatabaseSession& session, std::optional<Instant> first,
                                                std::optional<Instant> last);
    static std::vector<DailyUsage> dailyUsageIn(DatabaseSession& session);
    static std::vector<HourlyUsage> usageByHourIn(DatabaseSession& session);
    static std::vector<DeviceUsage> usageByDeviceIn(DatabaseSession& session);
    static std::vector<ScoreUsage> topScoresIn(DatabaseSession& session, std::optional<Instant> since);

private:
    AppDatabase& _database;
    GMainContext* _context;
};

}  // namespace bramet
