#pragma once

// The app-wide holders of Drive work: the two grants (backups and sync),
// the backup storage, the network probe and the upload service. Each is
// built on first use and kept while the app runs. Main thread only.

#include <functional>
#include <string>

#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"
#include "features/backup/domain/cloud/network_kind.hpp"

namespace bramet {

class CloudBackupStorage;
class CloudBackupSyncService;
class DriveAuthenticator;
class PublicLibraryCopyService;
class RefreshTokenStore;
struct GoogleSettings;

// Opens an address in the user's browser; false when it could not.
using OpenInBrowser = std::function<Task<bool>(std::string url)>;

extern const Provider<GoogleSettings> googleSettingsProvider;
extern const Provider<OpenInBrowser> openInBrowserProvider;
// The keyring entries of the two grants.
extern const Provider<RefreshTokenStore> driveTokenStoreProvider;
extern const Provider<RefreshTokenStore> syncDriveTokenStoreProvider;
extern const Provider<DriveAuthenticator> driveAuthenticatorProvider;
extern const Provider<DriveAuthenticator> syncDriveAuthenticatorProvider;
extern const Provider<CloudBackupStorage> cloudBackupStorageProvider;
extern const Provider<NetworkProbe> networkProbeProvider;
extern const Provider<CloudBackupSyncService> cloudBackupSyncServiceProvider;

// Whether the synced online library is on, read from the database at each
// call; false while no sync state exists or when anything fails.
using LibraryOnlineCheck = std::function<Task<bool>()>;
extern const Provider<LibraryOnlineCheck> libraryOnlineActiveProvider;
// Built with `available` off: no weekly copy is made until the synced library ships.
extern const Provider<PublicLibraryCopyService> publicLibraryCopyServiceProvider;

// Asks the network monitor off the main loop.
Task<NetworkKind> readPlatformNetwork();

}  // namespace bramet
