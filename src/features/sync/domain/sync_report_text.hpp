#pragma once

// The developer texts (Italian) that explain sync: the origin of a run, the
// summaries of a first link and of a twin merge, the lines of a run's
// report, the automation line, the diagnostic report that the user sends
// from the backup screen, and the titles of the files this device still
// waits for. Values in, text out; nothing is stored. Pure; any thread.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain/date_time.hpp"
#include "features/sync/domain/join_plan.hpp"
#include "features/sync/domain/pending_wait.hpp"
#include "features/sync/domain/sync_report.hpp"
#include "features/sync/domain/sync_scheduler.hpp"
#include "features/sync/domain/sync_state.hpp"

namespace bramet {

// "1 canzone", "2 canzoni", "0 canzoni".
std::string syncCountText(std::int64_t count, std::string_view singular, std::string_view plural);

// Whole seconds up to 59 ("30 s"), else whole minutes ("5 min").
std::string describeSyncInterval(std::chrono::milliseconds interval);

// The local time as "05/03/2025 09:07".
std::string formatSyncTime(const DateTime& time);

// "manuale" for a run started by hand, else the automatic origin.
std::string describeSyncOrigin(std::optional<SyncAutoReason> reason);

// "Primo collegamento: 3 canzoni già presenti, 1 etichetta"
std::string describeJoinSummary(const JoinSummary& summary);
// "Unito 1 brano doppio, 2 scalette"
std::string describeTwinMergeSummary(const JoinSummary& summary);

std::vector<std::string> describeSyncReport(const SyncReport& report);

// None while automation is off.
std::optional<std::string> describeSyncAuto(const std::optional<SyncAutoStatus>& status);

struct SyncClipboardReportInput {
    // "?" when unknown.
    std::string deviceName = "?";
    std::string deviceId = "?";
    bool enabled = false;
    // None while the permission has not been probed.
    std::optional<bool> hasPermission = std::nullopt;
    std::optional<std::string> lastError = std::nullopt;
    std::optional<SyncReport> lastReport = std::nullopt;
    std::optional<DateTime> lastRunAt = std::nullopt;
    std::optional<SyncAutoReason> lastReason = std::nullopt;
    std::optional<SyncAutoStatus> autoStatus = std::nullopt;
    std::vector<std::string> pendingLines = {};
    // Newest first, each a describeSyncEvent line.
    std::vector<std::string> eventLines = {};
    // The sorted names of the state files in the cloud; none when the
    // listing failed, with its error text when there was one.
    std::optional<std::vector<std::string>> stateFiles = std::vector<std::string>{};
    std::optional<std::string> listingError = std::nullopt;
};

// The whole diagnostic text, without trailing white space.
std::string buildSyncClipboardReport(const SyncClipboardReportInput& input);

// One awaited file, ready for display.
struct PendingItem {
    PendingWait wait;
    // "Versione «B» di «Sera» (nuova)", "Copertina della scaletta «Sabato»"
    std::string label;
    // The device whose change named the awaited file, when it can be told.
    std::optional<std::string> node = std::nullopt;
    // That device's remembered name.
    std::optional<std::string> deviceName = std::nullopt;

    friend bool operator==(const PendingItem&, const PendingItem&) = default;
};

// One item per wait, in the order of the waits. `state` holds at least the
// rows the waits name and the rows of their songs; `deviceNames` maps
// device ids to names.
std::vector<PendingItem> describePending(const std::vector<PendingWait>& waits, const SyncState& state,
                                         const std::map<std::string, std::string>& deviceNames);

}  // namespace bramet
