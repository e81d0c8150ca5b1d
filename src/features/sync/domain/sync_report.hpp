#pragma once

// What one sync run did (SyncReport) and how far it is (SyncProgress). The
// run fills a report as it goes and hands it back; the controller, the
// automation, the texts and the restorer read it. Texts are the engine's
// Italian developer texts. Values; any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/sync/domain/forgotten_devices.hpp"
#include "features/sync/domain/join_plan.hpp"
#include "features/sync/domain/pending_wait.hpp"
#include "features/sync/domain/sync_device_info.hpp"

namespace bramet {

struct SyncReport {
    // Other devices' state files merged, in download order.
    std::vector<std::string> merged = {};
    // Counted when the bytes arrived, before decoding.
    std::int64_t downloadedStates = 0;
    // Downloaded, verified and stored.
    std::int64_t downloadedBlobs = 0;
    std::int64_t uploadedBlobs = 0;
    // This device's state file uploaded in this run.
    std::optional<std::string> uploadedState = std::nullopt;
    // This device's own state files deleted (old ones, or all when leaving).
    std::int64_t deletedStates = 0;
    // State files that failed to decode.
    std::vector<std::string> unreadable = {};
    bool formatTooNew = false;
    // A state file under this device's id newer than its last upload.
    bool deviceIdCollision = false;
    // The waits left at the end: slots whose new blob is not here yet.
    std::vector<PendingWait> pending = {};
    // Asked to stop during the blob upload.
    bool stopped = false;
    std::optional<JoinSummary> firstLink = std::nullopt;
    std::optional<JoinSummary> twinsMerged = std::nullopt;
    std::optional<std::string> twinBackupError = std::nullopt;
    // Songs the merge would have deleted, when above the limit.
    std::optional<std::int64_t> bigDeletion = std::nullopt;
    bool bigDeletionBackedUp = false;
    std::optional<std::string> bigDeletionBackupError = std::nullopt;
    // Storage failures, one line each ("[file] …" for content downloads).
    std::vector<std::string> failures = {};
    // Names and kinds read from the state files downloaded in this run.
    std::map<std::string, SyncDeviceInfo> devices = {};
    // Per other device: the milliseconds of the stamp of its newest file.
    std::map<std::string, std::int64_t> remoteHeads = {};
    // A value this version cannot write into the library.
    std::optional<std::string> unsupported = std::nullopt;
    // The entry by which another device disconnected this one.
    std::optional<ForgottenEntry> forgottenBy = std::nullopt;
    std::int64_t forgottenStatesDeleted = 0;
    // The restore point written in this run.
    std::optional<std::string> version = std::nullopt;

    // No failure, unreadable file, wait, newer format, id collision,
    // unsupported value or failed safety backup. Being stopped, disconnected
    // or held back from a big deletion alone keeps a run clean.
    bool clean() const;

    friend bool operator==(const SyncReport&, const SyncReport&) = default;
    // "SyncReport(uniti: [], scaricati: 0 stati 0 blob, caricati: 0 blob, stato: null, cancellati: 0)"
    // and the parts that apply.
    std::string toString() const;
};

enum class SyncProgressPhase { checking, downloading, uploading, finishing };

// "checking", "downloading", "uploading", "finishing"
std::string syncProgressPhaseName(SyncProgressPhase phase);

struct SyncProgress {
    SyncProgressPhase phase = SyncProgressPhase::checking;
    std::int64_t done = 0;
    std::int64_t total = 0;

    friend bool operator==(const SyncProgress&, const SyncProgress&) = default;
    // "SyncProgress(downloading, 2/5)"
    std::string toString() const;
};

}  // namespace bramet
