#pragma once

// The play history: one row per stored session, one per device that played.
// Records what the tracker finishes, answers the statistics screen and moves
// the whole history in and out for backups and sync. Calls are made on the
// main loop; answers arrive later on the main loop as Outcomes. The store
// catches nothing: errors reach the caller.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/songs/data/score_repository.hpp"
#include "features/stats/domain/play_session.hpp"

namespace bramet {

class PlaySessionRepository {
public:
    using Instant = std::chrono::system_clock::time_point;

    virtual ~PlaySessionRepository() = default;

    // A session whose uuid is stored already changes nothing and does not fail.
    virtual void recordSession(PlaySession session, std::optional<std::string> deviceName,
                               RepositoryDone<std::monostate> done) = 0;
    virtual void getAllSessions(RepositoryDone<std::vector<PlaySession>> done) = 0;
    virtual void getAllDevices(RepositoryDone<std::vector<PlayDevice>> done) = 0;
    // In one transaction; answers the number of given sessions not stored before.
    virtual void mergeSessions(std::vector<PlaySession> sessions, std::vector<PlayDevice> devices,
                               RepositoryDone<std::int64_t> done) = 0;
    // Sessions that started before `instant`; devices stay.
    virtual void deleteSessionsBefore(Instant instant, RepositoryDone<std::int64_t> done) = 0;
    virtual void countSessions(RepositoryDone<std::int64_t> done) = 0;
    // Whole local days from `first`'s to `last`'s, both inclusive.
    virtual void getTotalDuration(std::optional<Instant> first, std::optional<Instant> last,
                                  RepositoryDone<std::chrono::seconds> done) = 0;
    // Again after every change of the sessions.
    virtual StreamSubscription watchDailyUsage(StreamListener<std::vector<DailyUsage>> listener) = 0;
    virtual void getUsageByHour(RepositoryDone<std::vector<HourlyUsage>> done) = 0;
    virtual void getUsageByDevice(RepositoryDone<std::vector<DeviceUsage>> done) = 0;
    // At most 10 live songs, largest total first; since: from that local day on.
    virtual void getTopScores(std::optional<Instant> since, RepositoryDone<std::vector<ScoreUsage>> done) = 0;
};

}  // namespace bramet
