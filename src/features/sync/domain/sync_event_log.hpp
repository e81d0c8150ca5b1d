#pragma once

// The short in-memory log of what automatic sync saw and did: the app
// entering and leaving the foreground, the network going and coming back,
// and every run with its origin, timing and result. Newest first, at most
// 15 entries, lost when the app ends. Each entry reads as one Italian
// developer line for the diagnostic report and the app log. Values; any
// thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/domain/date_time.hpp"
#include "features/sync/domain/sync_report.hpp"
#include "features/sync/domain/sync_scheduler.hpp"

namespace bramet {

enum class SyncEventKind { lifecycle, connection, round };

struct SyncEvent {
    SyncEventKind kind = SyncEventKind::lifecycle;
    // For a run: when it ended.
    DateTime at;
    // For a run: when it started.
    std::optional<DateTime> startedAt = std::nullopt;
    // For a run started automatically.
    std::optional<SyncAutoReason> reason = std::nullopt;
    bool foregroundAtStart = true;
    bool foregroundAtEnd = true;
    // Other devices' state files merged.
    std::int64_t mergedCount = 0;
    std::int64_t blobsDown = 0;
    std::int64_t blobsUp = 0;
    bool stateUploaded = false;
    std::optional<std::string> joinSummary = std::nullopt;
    std::optional<std::string> twinSummary = std::nullopt;
    std::vector<std::string> errors = {};
    // The fixed text of a lifecycle or connection event.
    std::optional<std::string> text = std::nullopt;

    friend bool operator==(const SyncEvent&, const SyncEvent&) = default;

    // "app in primo piano" / "app in pausa"
    static SyncEvent lifecycle(const DateTime& at, bool foreground);
    // "rete tornata" / "rete persa"
    static SyncEvent connection(const DateTime& at, bool online);
    // A run that ended at `at`; without a report (the run threw) the counts
    // are zero and `extraErrors` carries the error's text.
    static SyncEvent round(const DateTime& at, std::optional<DateTime> startedAt, std::optional<SyncAutoReason> reason,
                           bool foregroundAtStart, bool foregroundAtEnd, const SyncReport* report,
                           std::vector<std::string> extraErrors = {});
};

inline constexpr std::size_t kSyncEventLogLimit = 15;

// The event first, then the old entries, cut to the limit.
std::vector<SyncEvent> pushSyncEvent(const std::vector<SyncEvent>& log, SyncEvent event);

// "14:03:07 app in pausa", or the line of a run.
std::string describeSyncEvent(const SyncEvent& event);

// The local time as "09:05:00".
std::string formatSyncSeconds(const DateTime& time);

}  // namespace bramet
