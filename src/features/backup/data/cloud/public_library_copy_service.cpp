/*
 * Decides whether a weekly library copy is due, uploads it and then removes this device's surplus
 * ones. runIfDue() enters run(), which holds the running flag and deletes the local archive
 * afterwards; copy() makes the checks and the upload and turns a thrown failure into an outcome;
 * prune() follows only once an upload is done and its time is saved. They share one State by
 * shared_ptr, so a copy under way does not need the service object to stay alive.
 */
#include "features/backup/data/cloud/public_library_copy_service.hpp"

#include <algorithm>
#include <filesystem>

#include "core/logging/app_logger.hpp"
#include "core/utils/error_text.hpp"
#include "features/backup/data/cloud/cloud_backup_storage.hpp"
#include "features/backup/data/cloud/drive_authenticator.hpp"
#include "features/backup/domain/cloud/cloud_backup_error.hpp"

namespace bramet {

namespace {

constexpr LogTag kPublicLibraryCopyServiceTag = "PublicLibraryCopy";
constexpr auto kCoolDown = std::chrono::minutes(60);
constexpr auto kEvery = std::chrono::hours(24 * 7);

// What the log and the crash report carry: never the exception's text,
// which may hold paths or answers of the server.
std::string failureCode(std::exception_ptr failure) {
    // Rethrowing is the way to reach the type behind an exception_ptr. A code set by the cloud
    // layer wins, a missing or empty one gives way to the name of the error type, and other
    // exceptions give "unexpected:" and their type.
    try {
        std::rethrow_exception(failure);
    } catch (const CloudBackupError& error) {
        if (error.code() && !error.code()->empty()) return *error.code();
        return std::string(cloudBackupErrorTypeName(error.type()));
    } catch (const std::exception& error) {
        return "unexpected:" + errorTypeName(error);
    } catch (...) {
        return "unexpected:unknown";
    }
}

}  // namespace

PublicLibraryCopyService::PublicLibraryCopyService(Parts parts)
    : _state(std::make_shared<State>(State{std::move(parts), std::nullopt, false})) {}

// Both the schedule and prune() rely on this test: an entry without metadata, of another device or
// of another kind neither counts as the last copy nor gets deleted.
bool PublicLibraryCopyService::isMyWeekly(const CloudBackupEntry& entry, const std::string& deviceId) {
    return entry.metadata && entry.metadata->deviceId == deviceId && entry.metadata->kind == "weekly";
}

std::optional<DateTime> PublicLibraryCopyService::newestWeekly(const std::vector<CloudBackupEntry>& entries,
                                                               const std::string& deviceId) {
    std::optional<DateTime> newest;
    for (const auto& entry : entries) {
        if (!isMyWeekly(entry, deviceId)) continue;
        // Every entry is compared, so the order of the listing does not matter.
        if (!newest || entry.modifiedTime.instant() > newest->instant()) newest = entry.modifiedTime;
    }
    return newest;
}

void PublicLibraryCopyService::deleteFile(const std::string& path) {
    // With an error_code, remove() hands a failed deletion back as a value instead of throwing it;
    // a file that is already gone is no error at all.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

Task<PublicCopyOutcome> PublicLibraryCopyService::runIfDue() { return run(_state); }

Task<PublicCopyOutcome> PublicLibraryCopyService::run(std::shared_ptr<State> state) {
    // One copy at a time; a call during one is not queued.
    if (state->running) co_return PublicCopyOutcome::skipped(PublicCopySkip::notDue);
    // Set with no wait since the check above, so no second call can slip in between on the main
    // thread.
    state->running = true;
    // Shared with copy(), which fills in the path as soon as the archive is written. The file can
    // then be deleted here even if a later step fails; an empty path means there is nothing to
    // delete.
    auto archive = std::make_shared<std::string>();
    auto copying = copy(state, archive);
    PublicCopyOutcome outcome = co_await copying;
    // This and the deletion below run only when copy() returns, so copy() must give its failures
    // as outcomes and not throw them.
    state->running = false;
    if (!archive->empty()) {
        try {
            state->parts.removeFile(*archive);
        } catch (const std::exception& error) {
            AppLogger::warning(std::string("Could not delete the weekly archive: ") + error.what(), kPublicLibraryCopyServiceTag);
        }
    }
    co_return outcome;
}

Task<PublicCopyOutcome> PublicLibraryCopyService::copy(std::shared_ptr<State> state,
                                                       std::shared_ptr<std::string> archive) {
    const Parts& parts = state->parts;
    try {
        auto asking = parts.libraryOnline();
        const bool online = co_await asking;
        if (!online) co_return PublicCopyOutcome::skipped(PublicCopySkip::libraryOff);
        if (!parts.available) co_return PublicCopyOutcome::skipped(PublicCopySkip::unavailable);
        auto signingIn = parts.signIn->isAuthorized();
        const bool signedIn = co_await signingIn;
        if (!signedIn) co_return PublicCopyOutcome::skipped(PublicCopySkip::notAuthorized);
        const DateTime now = parts.clock();
        // After a failure at 10:00 calls are skipped until 11:00, when the difference is no longer
        // below the hour. The failure time lives only in State, so a new service starts without a
        // cool-down.
        if (state->lastFailureAt && now.instant() - state->lastFailureAt->instant() < kCoolDown) {
            co_return PublicCopyOutcome::skipped(PublicCopySkip::coolingDown);
        }
        auto identifying = parts.identity();
        const DeviceIdentity identity = co_await identifying;

        // Cleared preferences: the newest weekly copy in Drive says when the last one was.
        auto reading = parts.loadLastCopy();
        std::optional<DateTime> last = co_await reading;
        if (!last) {
            // A listing that throws here fails the whole attempt and starts the cool-down, unlike
            // the one in prune().
            auto listing = parts.storage->list();
            const auto entries = co_await listing;
            last = newestWeekly(entries, identity.id);
            // With no weekly copy of this device in Drive, `last` stays empty and a copy counts as
            // due.
            if (last) {
                auto saving = parts.saveLastCopy(*last);
                co_await saving;
            }
        }
        // A copy from the 1st at 08:00 makes the next one due on the 8th at 08:00.
        if (last && now.instant() - last->instant() < kEvery) {
            co_return PublicCopyOutcome::skipped(PublicCopySkip::notDue);
        }
        // Probed only when a copy is due, and before the archive is written, so a missing or
        // metered line costs no export.
        auto probing = parts.probe();
        const NetworkKind network = co_await probing;
        if (network == NetworkKind::none) co_return PublicCopyOutcome::skipped(PublicCopySkip::offline);
        // No Wi-Fi-only choice here: a whole library never goes over a metered line.
        if (network == NetworkKind::metered) co_return PublicCopyOutcome::skipped(PublicCopySkip::metered);

        auto writing = parts.writeArchive();
        *archive = co_await writing;
        auto summarising = parts.readSummary(*archive);
        const BackupSummaryData summary = co_await summarising;
        auto versioning = parts.appVersion();
        std::string version = co_await versioning;
        CloudBackupMetadata metadata;
        // The device id and the kind set below are what isMyWeekly() looks for; without them this
        // copy would be neither found nor pruned later.
        metadata.deviceId = identity.id;
        metadata.deviceName = identity.name;
        metadata.scores = summary.totalScores;
        metadata.songs = summary.totalSongs;
        metadata.setlists = summary.totalSetlists;
        metadata.appVersion = std::move(version);
        metadata.kind = "weekly";
        auto uploading = parts.storage->upload(*archive, metadata);
        CloudBackupEntry entry = co_await uploading;
        // Saved only after the upload, so a failed one stays due. `now` was read before the
        // archive was written, so the seven days count from the start of the attempt.
        auto saving = parts.saveLastCopy(now);
        co_await saving;
        state->lastFailureAt.reset();
        auto pruning = prune(state, identity.id);
        co_await pruning;
        co_return PublicCopyOutcome::uploaded(std::move(entry));
    } catch (...) {
        const auto failure = std::current_exception();
        // Read anew because `now` belongs to the try block and may be much older after a long
        // upload. Skips return before this point and start no cool-down.
        state->lastFailureAt = parts.clock();
        const std::string code = failureCode(failure);
        AppLogger::warning("public_library_copy_failed code=" + code, kPublicLibraryCopyServiceTag);
        if (parts.reportFailure) {
            try {
                parts.reportFailure("PublicLibraryCopy.run", code, "PublicLibraryCopyService.runIfDue");
            } catch (const std::exception&) {
                // A reporter that fails changes nothing of the copy's outcome.
            }
        }
        co_return PublicCopyOutcome::failed(failure);
    }
}

Task<int> PublicLibraryCopyService::prune(std::shared_ptr<State> state, std::string deviceId) {
    std::vector<CloudBackupEntry> entries;
    try {
        auto listing = state->parts.storage->list();
        entries = co_await listing;
    } catch (const CloudBackupError& error) {
        // The new copy is already uploaded and its time saved, so a failed listing only leaves the
        // older copies in place.
        AppLogger::warning("Could not list for pruning: " + error.message(), kPublicLibraryCopyServiceTag);
        co_return 0;
    }
    std::vector<CloudBackupEntry> mine;
    for (auto& entry : entries) {
        if (isMyWeekly(entry, deviceId)) mine.push_back(std::move(entry));
    }
    // Newest first, which the loop below depends on; copies of the same time keep the order of the
    // listing.
    std::stable_sort(mine.begin(), mine.end(), [](const CloudBackupEntry& a, const CloudBackupEntry& b) {
        return a.modifiedTime.instant() > b.modifiedTime.instant();
    });
    int deleted = 0;
    // Starts behind the kept ones: of seven copies, indices 0 to 4 stay and 5 and 6, the two
    // oldest, are removed.
    for (std::size_t i = kWeeklyKept; i < mine.size(); ++i) {
        // Caught inside the loop, so one copy that cannot be removed does not stop the rest. It is
        // not counted and comes up again at the next pruning.
        try {
            auto removing = state->parts.storage->remove(mine[i]);
            co_await removing;
            ++deleted;
        } catch (const CloudBackupError& error) {
            AppLogger::warning("Could not prune " + mine[i].name + ": " + error.message(), kPublicLibraryCopyServiceTag);
        }
    }
    co_return deleted;
}

}  // namespace bramet
