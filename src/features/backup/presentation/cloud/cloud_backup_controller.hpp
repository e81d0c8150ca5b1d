#pragma once

// The app-wide holder of cloud backups: the signed-in Drive account, the
// archives in the Drive backup folder, the quota, a busy flag and the last
// error. Its Drive operations (but the upload after a backup) run one at a
// time: one started while another runs does nothing. None of them fails
// towards the caller; a failure lands in `error`. It reads the other holders
// at each call and watches none. Main thread only.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sigc++/connection.h>

#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"
#include "features/backup/domain/cloud/cloud_backup_entry.hpp"
#include "features/backup/domain/cloud/cloud_backup_error.hpp"
#include "features/backup/domain/cloud/cloud_sync_outcome.hpp"
#include "features/backup/domain/cloud/drive_file.hpp"

namespace bramet {

struct CloudBackupState {
    std::optional<CloudAccount> account;
    std::vector<CloudBackupEntry> entries;
    std::optional<CloudQuota> quota;
    bool busy = false;
    std::optional<CloudBackupError> error;
    std::optional<std::string> uploadingName;
    std::optional<CloudBackupError> uploadFailure;
    int uploadFailureCount = 0;
    // Archives written while there was no network: uploaded when it comes
    // back (full paths, oldest first).
    std::vector<std::string> waitingForNetwork;

    bool operator==(const CloudBackupState&) const = default;
};

class CloudBackupController {
public:
    using TempFolder = std::function<std::filesystem::path()>;

    explicit CloudBackupController(ProviderScope& scope, TempFolder tempFolder = {});

    Observable<CloudBackupState>& state() { return _state; }
    const CloudBackupState& value() const { return _state.get(); }

    Task<void> load();
    Task<void> connect();
    Task<void> disconnect();
    // Not guarded: runs beside the other operations. Skipped for want of a
    // network, the archive waits in `waitingForNetwork` and goes up when
    // the network monitor tells of a change and the network is there.
    Task<CloudSyncOutcome> uploadArchive(std::string path, bool automatic = false);
    Task<void> deleteEntry(CloudBackupEntry entry);
    // The local path of the downloaded archive; none when busy or failed.
    Task<std::optional<std::string>> downloadForRestore(CloudBackupEntry entry);
    // The backup grant's sign-in alone (the older-archives page).
    Task<bool> authorizeDriveFile();

    // The plain file name an archive is saved under inside "cloud_restore".
    static std::string restoreFileName(const std::string& driveName);

private:
    struct Alive;
    template <typename R>
    Task<std::optional<R>> guarded(std::string operation, std::function<Task<R>()> body);
    Task<void> reloadEntries();
    void update(const std::function<void(CloudBackupState&)>& change);
    void report(const std::string& operation, const std::string& code);
    void reportIfWorthIt(const std::string& operation, const CloudBackupError& error);
    bool libraryOnline() const;
    void waitForNetwork(const std::string& path, bool automatic);
    void uploadWaiting();

    ProviderScope& _scope;
    TempFolder _tempFolder;
    Observable<CloudBackupState> _state;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    // Listings may overlap (an upload's beside a deletion's): only the one
    // started last may set the entries, so an older list never brings back
    // an archive deleted meanwhile.
    int _listGeneration = 0;
    // Waiting archives: path -> whether an automatic backup made it.
    std::map<std::string, bool> _waiting;
    std::set<std::string> _retrying;
    std::vector<Task<CloudSyncOutcome>> _retries;
    sigc::connection _networkWatch;

public:
    ~CloudBackupController() {
        *_alive = false;
        _networkWatch.disconnect();
    }
};

extern const Provider<CloudBackupController> cloudBackupProvider;
// Whether the page offers Drive: a client id in the build, or a stand-in Google.
extern const Provider<Observable<bool>> driveAvailableProvider;
// Whether the archives saved earlier in the app's Drive backup folder, by
// another sign-in of this app, can be reached. The desktop sign-in sees only
// the files it made itself, so never; the "Backup archive" page asks the
// backup sign-in for them only when it is true.
extern const Provider<Observable<bool>> driveBackupsReachableProvider;

}  // namespace bramet
