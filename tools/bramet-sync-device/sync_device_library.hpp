#pragma once

// One device's library for bramet-sync-device: the data folder opened the
// way the app opens it at start-up (the database file, its schema and
// upgrades, the app's providers over it), without a window. Edits go
// through the app's own repositories, so they leave the same rows and
// change marks a person's edits in the app leave. Main thread only; the
// database work runs on the connection's worker.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/utils/task.hpp"
#include "sync_device_script.hpp"

namespace bramet {
class AppDatabase;
class BlobStore;
class ProviderScope;
}  // namespace bramet

namespace bramet::tools {

// An edit that cannot be made on this library (a song that is not there, a
// folder name taken): nothing of that edit was written.
class SyncDeviceEditError : public std::runtime_error {
public:
    SyncDeviceEditError(const SyncDeviceEdit& edit, const std::string& message)
        : std::runtime_error("line " + std::to_string(edit.line) + " (" + std::string(syncDeviceEditName(edit.kind)) +
                             "): " + message) {}
};

struct SyncDeviceDigest {
    // The 12-digit hash of the library as sync sees it.
    std::string hash;
    std::size_t rows = 0;
};

class SyncDeviceLibrary {
public:
    // Opens (and creates when missing) the library of `dataFolder`; the
    // schema is made or upgraded before this returns. Throws when the
    // database cannot be opened.
    explicit SyncDeviceLibrary(std::filesystem::path dataFolder);
    ~SyncDeviceLibrary();
    SyncDeviceLibrary(const SyncDeviceLibrary&) = delete;
    SyncDeviceLibrary& operator=(const SyncDeviceLibrary&) = delete;

    const std::filesystem::path& folder() const { return _folder; }
    AppDatabase& database() const { return *_database; }
    ProviderScope& scope() const { return *_scope; }
    const std::shared_ptr<BlobStore>& blobs() const { return _blobs; }

    // One edit; fails with SyncDeviceEditError when it cannot be made.
    Task<void> apply(SyncDeviceEdit edit);
    // The view digest of the library as it stands.
    Task<SyncDeviceDigest> digest();

private:
    Task<void> applyBody(SyncDeviceEdit edit);

    std::filesystem::path _folder;
    std::shared_ptr<AppDatabase> _database;
    std::unique_ptr<ProviderScope> _scope;
    std::shared_ptr<BlobStore> _blobs;
};

}  // namespace bramet::tools
