#pragma once

// The value the sync screens draw: switch, device chips, progress, pending
// files, restore points, last run and event log. A new value replaces the
// old one on every change; equality only spares the screens a redraw.
// Plain values; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/domain/date_time.hpp"
#include "features/sync/data/key_value_sync_ui_memory_store.hpp"
#include "features/sync/domain/pending_wait.hpp"
#include "features/sync/domain/sync_device_info.hpp"
#include "features/sync/domain/sync_event_log.hpp"
#include "features/sync/domain/sync_report.hpp"
#include "features/sync/domain/sync_report_text.hpp"
#include "features/sync/domain/sync_restore_step.hpp"
#include "features/sync/domain/sync_scheduler.hpp"
#include "features/sync/domain/sync_version.hpp"

namespace bramet {

enum class SyncActivityStep { permission, safetyBackup, checking, downloading, uploading, finishing };

// What the operation in flight is doing; done and total count the files of
// the downloading and uploading steps (0 and 0 elsewhere).
struct SyncActivity {
    SyncActivityStep step = SyncActivityStep::checking;
    std::int64_t done = 0;
    std::int64_t total = 0;

    friend bool operator==(const SyncActivity&, const SyncActivity&) = default;
    // "SyncActivity(downloading, 3/12)"
    std::string toString() const;
};

enum class SyncRunStatus {
    done,           // went through; a run's or a switch-on's result carries its report
    failed,         // the message holds the diagnostic text
    cancelled,      // the permission was not granted at the sign-in; nothing changed
    disabled,       // sync is off; nothing ran
    notAuthorized,  // sync is on but the grant is missing; nothing ran
};

// "done", "failed", …
std::string syncRunStatusName(SyncRunStatus status);

struct SyncRunResult {
    SyncRunStatus status = SyncRunStatus::done;
    std::optional<std::string> message = std::nullopt;
    std::optional<SyncReport> report = std::nullopt;

    friend bool operator==(const SyncRunResult&, const SyncRunResult&) = default;
    // "SyncRunResult(failed, <message or null>, <report or null>)"
    std::string toString() const;
};

// One device of the list: this device first (isSelf, no lastSeen), then the others.
struct SyncDeviceEntry {
    std::string id;
    std::optional<std::string> name;
    SyncDeviceKind kind = SyncDeviceKind::phone;
    // When its newest known state file was written.
    std::optional<DateTime> lastSeen;
    bool isSelf = false;

    friend bool operator==(const SyncDeviceEntry&, const SyncDeviceEntry&) = default;
};

struct SyncUiState {
    bool loaded = false;
    bool enabled = false;
    // None until found out.
    std::optional<bool> hasPermission = std::nullopt;
    bool running = false;
    // The last run that was not stopped, when it ended and why it started.
    std::optional<SyncReport> lastReport = std::nullopt;
    std::optional<DateTime> lastReportAt = std::nullopt;
    std::optional<SyncAutoReason> lastReason = std::nullopt;
    // Diagnostic text of the last failure; only the diagnostic report shows it.
    std::optional<std::string> error = std::nullopt;
    std::optional<std::string> deviceName = std::nullopt;
    std::optional<std::string> deviceId = std::nullopt;
    std::vector<PendingItem> pending = {};
    // Newest first.
    std::vector<SyncEvent> events = {};
    std::vector<SyncDeviceEntry> devices = {};
    // End of the last run without failures (remembered across starts).
    std::optional<DateTime> lastOkAt = std::nullopt;
    // End of the first failing run after the last good one.
    std::optional<DateTime> failingSince = std::nullopt;
    // Restore points, newest first.
    std::vector<SyncVersion> versions = {};
    std::optional<SyncRestoreStep> restoreStep = std::nullopt;
    std::optional<SyncDisconnectedNote> disconnected = std::nullopt;
    std::optional<SyncActivity> activity = std::nullopt;

    friend bool operator==(const SyncUiState&, const SyncUiState&) = default;
};

}  // namespace bramet
