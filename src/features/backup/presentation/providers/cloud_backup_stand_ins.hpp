#pragma once

// The cloud side of the backup page until Drive backups are built: Drive is
// not available, so the library-online card and the Drive row stay hidden,
// and the cloud backup holder is an empty state whose upload does nothing.
// The page reads only these names, so the Drive work replaces this header
// and leaves the page alone. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/domain/date_time.hpp"
#include "features/backup/domain/models/cloud_backup_entry.hpp"
#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"

namespace bramet {

struct CloudBackupState {
    std::optional<std::string> account;  // the connected e-mail address
    std::vector<CloudBackupEntry> entries;
    bool busy = false;
    std::optional<std::string> uploadingName;
    bool operator==(const CloudBackupState&) const = default;
};

class CloudBackupController {
public:
    Observable<CloudBackupState>& state() { return _state; }
    Task<> load() { return readyTask(); }
    // Skips by itself while cloud backup is off: here, always.
    Task<> uploadArchive(const std::string& /*path*/, bool /*automatic*/) { return readyTask(); }
    Task<> deleteEntry(const CloudBackupEntry& /*entry*/) { return readyTask(); }
    // The path of the downloaded archive; none when it could not be fetched.
    Task<std::optional<std::string>> downloadForRestore(const CloudBackupEntry& /*entry*/) {
        return readyTask(std::optional<std::string>());
    }

private:
    Observable<CloudBackupState> _state;
};

inline const Provider<Observable<bool>> driveAvailableProvider{
    "driveAvailable", [](ProviderScope&) { return std::make_shared<Observable<bool>>(false); }};
inline const Provider<Observable<bool>> driveBackupsReachableProvider{
    "driveBackupsReachable", [](ProviderScope&) { return std::make_shared<Observable<bool>>(false); }};
inline const Provider<CloudBackupController> cloudBackupProvider{
    "cloudBackup", [](ProviderScope&) { return std::make_shared<CloudBackupController>(); }};

}  // namespace bramet
