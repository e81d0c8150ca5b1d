#pragma once

// One sync run of bramet-sync-device's library against Drive (or the
// stand-in the environment names), with the engine the app uses: the local
// cycle over the library, the Drive sync storage under the sync grant, the
// app's backup as the safety backup before a big deletion, and this
// installation's device identity as the node. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "core/utils/task.hpp"
#include "features/backup/application/cloud/google_settings.hpp"
#include "features/sync/domain/sync_report.hpp"
#include "sync_device_grant.hpp"

namespace bramet {
class SyncRestorePoints;
class SyncService;
}  // namespace bramet

namespace bramet::tools {

class SyncDeviceLibrary;

struct SyncDeviceRunOptions {
    GoogleSettings google;
    // The device name stored for this installation (none: kept as it is).
    std::optional<std::string> deviceName;
    // Progress lines on the standard error.
    bool verbose = false;
};

// The device id (created on first use) and its name.
struct SyncDeviceIdentity {
    std::string id;
    std::string name;
};

Task<SyncDeviceIdentity> syncDeviceIdentity(SyncDeviceLibrary& library, std::optional<std::string> name);

// The sync engine over the library, as the app builds it: the local cycle,
// the Drive storage under the grant, the service and its restore points
// (whose daily point the service's runs keep). Lives while the library does.
class SyncDeviceEngine {
public:
    static Task<std::shared_ptr<SyncDeviceEngine>> open(SyncDeviceLibrary& library, SyncDeviceGrant& grant,
                                                       SyncDeviceRunOptions options);
    ~SyncDeviceEngine();

    SyncService& service() const;
    SyncRestorePoints& points() const;
    // One run, with the progress on the standard error when verbose.
    Task<SyncReport> round();

private:
    struct Parts;
    explicit SyncDeviceEngine(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> _parts;
};

// Runs `syncNow` once; the report as the run gives it. Database and
// programming errors fail the task.
Task<SyncReport> runSyncDeviceRound(SyncDeviceLibrary& library, SyncDeviceGrant& grant, SyncDeviceRunOptions options);

// The browser sign-in of the sync grant, stored in the keyring as the app
// stores it. Against a stand-in on this machine the consent page is
// answered here (it grants at once); otherwise its address is opened in
// the browser and printed on the standard error. True when signed in.
Task<bool> signInSyncDevice(SyncDeviceGrant& grant, const GoogleSettings& google);

}  // namespace bramet::tools
