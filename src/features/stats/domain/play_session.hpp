#pragma once

// The play history's records: one finished session, a device that played,
// and the totals the statistics ask for. Plain values; any thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/domain/date_time.hpp"
#include "core/domain/play_source.hpp"

namespace bramet {

// One finished session as the tracker, the store, backups and sync know it.
struct PlaySession {
    std::string uuid;
    std::optional<std::string> scoreUuid;
    std::optional<std::string> deviceUuid;  // none: the device lookup failed
    DateTime startedAt;                     // local
    std::string localDay;                   // localDayOf(startedAt)
    int localHour = 0;                      // 0..23 of the start
    std::chrono::microseconds duration{0};  // 0..5400 s; stored in whole seconds
    bool usedAutoscroll = false;
    bool usedMetronome = false;
    PlaySource source = PlaySource::viewer;
    std::optional<std::string> setlistUuid;
};

// A device that recorded sessions; lastSeenAt is the start of its newest session.
struct PlayDevice {
    std::string uuid;
    std::string name;
    DateTime lastSeenAt;
};

// This device as the play history names it: a random id and a display name,
// both never empty.
struct DeviceIdentity {
    std::string id;
    std::string name;

    bool operator==(const DeviceIdentity&) const = default;
};

struct DailyUsage {
    std::string day;  // a local_day value
    std::chrono::seconds total{0};

    bool operator==(const DailyUsage&) const = default;
};

struct HourlyUsage {
    int hour = 0;
    std::chrono::seconds total{0};

    bool operator==(const HourlyUsage&) const = default;
};

struct DeviceUsage {
    std::optional<std::string> name;  // none: sessions without a (known) device
    std::chrono::seconds total{0};
    std::int64_t sessions = 0;

    bool operator==(const DeviceUsage&) const = default;
};

struct ScoreUsage {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> coverArtPath;
    std::chrono::seconds total{0};

    bool operator==(const ScoreUsage&) const = default;
};

// The local hour (0..23) of a moment, in the process time zone.
int playLocalHour(std::chrono::system_clock::time_point moment);

}  // namespace bramet
