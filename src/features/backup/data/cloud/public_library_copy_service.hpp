#pragma once

// The weekly public library copy: while the synced library is on (and so no
// archive goes to Drive after each backup), at most once in seven days a
// full archive of the library goes into the Drive backup folder marked
// "weekly", and this device keeps its five newest weekly copies there. The
// local archive lives only for the upload and is deleted on every path.
// A failed copy is logged, reported once and cools down for an hour.
// Skips and failures are outcomes; runIfDue never throws. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/domain/date_time.hpp"
#include "core/utils/task.hpp"
#include "features/backup/domain/models/backup_manifest.hpp"
#include "features/backup/domain/cloud/cloud_backup_entry.hpp"
#include "features/backup/domain/cloud/network_kind.hpp"
#include "features/backup/domain/cloud/public_copy_outcome.hpp"
#include "features/stats/domain/play_session.hpp"

namespace bramet {

class CloudBackupStorage;
class DriveAuthenticator;

class PublicLibraryCopyService {
public:
    struct Parts {
        // Off in the app until the synced library ships: nothing past the
        // library check runs.
        bool available = false;
        std::shared_ptr<DriveAuthenticator> signIn;
        std::shared_ptr<CloudBackupStorage> storage;
        std::function<Task<bool>()> libraryOnline;
        NetworkProbe probe;
        std::function<DateTime()> clock = &DateTime::nowLocal;
        // Writes a full archive (audio left out) and gives its path.
        std::function<Task<std::string>()> writeArchive;
        std::function<Task<BackupSummaryData>(std::string path)> readSummary;
        std::function<Task<DeviceIdentity>()> identity;
        std::function<Task<std::string>()> appVersion;
        std::function<Task<std::optional<DateTime>>()> loadLastCopy;
        std::function<Task<void>(DateTime)> saveLastCopy;
        std::function<void(const std::string& path)> removeFile = &PublicLibraryCopyService::deleteFile;
        std::function<void(const std::string& reason, const std::string& code, const std::string& stack)>
            reportFailure;
    };

    static constexpr int kWeeklyKept = 5;

    explicit PublicLibraryCopyService(Parts parts);

    Task<PublicCopyOutcome> runIfDue();

    // An entry that is a weekly copy of `deviceId`.
    static bool isMyWeekly(const CloudBackupEntry& entry, const std::string& deviceId);
    // The newest weekly copy's time of `deviceId`, or none.
    static std::optional<DateTime> newestWeekly(const std::vector<CloudBackupEntry>& entries,
                                                const std::string& deviceId);
    // Deletes the file when it exists; never throws.
    static void deleteFile(const std::string& path);

    bool running() const { return _state->running; }
    const std::optional<DateTime>& lastFailureAt() const { return _state->lastFailureAt; }

private:
    struct State {
        Parts parts;
        std::optional<DateTime> lastFailureAt;
        bool running = false;
    };
    static Task<PublicCopyOutcome> run(std::shared_ptr<State> state);
    static Task<PublicCopyOutcome> copy(std::shared_ptr<State> state, std::shared_ptr<std::string> archive);
    static Task<int> prune(std::shared_ptr<State> state, std::string deviceId);

    std::shared_ptr<State> _state;
};

}  // namespace bramet
