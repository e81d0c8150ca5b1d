#pragma once

// The sync storage over the Drive app-data area: the hidden space only this
// app sees, reached with the sync grant. The flat space becomes four logical
// folders by the app property "brametSync" ("state", "blobs", "versions",
// "stats"); files without it are not seen. Every failure becomes a
// SyncStorageException whose message starts with the operation's label and
// whose flag says whether trying again later may help; nothing here retries.
// Messages carry the Drive layer's own texts and codes, never a header or a
// token. Main thread only; calls may overlap.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/utils/task.hpp"
#include "features/sync/domain/sync_storage.hpp"

namespace bramet {

class DriveApiClient;

class DriveSyncStorage final : public SyncStorage {
public:
    static constexpr const char* kPermissionText = "permesso su Drive mancante o revocato";
    // A download takes at most the listed size and this much more: a file
    // that grew since the listing, or a peer that lies, cannot fill the memory.
    static constexpr std::int64_t kDownloadMargin = 64 * 1024;

    explicit DriveSyncStorage(std::shared_ptr<const DriveApiClient> client);

    Task<std::vector<RemoteFile>> list(std::string folder) override;
    Task<void> create(std::string folder, std::string name, std::string bytes) override;
    Task<std::string> download(RemoteFile file) override;
    Task<void> remove(RemoteFile file) override;
    Task<void> checkAccess() override;

    // Rate limits, server errors and time-outs; never a missing code.
    static bool isRetryable(const std::optional<std::string>& code);
    // The failure of `action` under `label` as this storage reports it (see
    // the .cpp). Non-exceptions pass unchanged.
    static Task<std::vector<RemoteFile>> guard(std::string label, Task<std::vector<RemoteFile>> action);
    static Task<std::string> guard(std::string label, Task<std::string> action);
    static Task<void> guard(std::string label, Task<void> action);
    // The exception a failure becomes (for the current exception).
    static SyncStorageException translate(const std::string& label, std::exception_ptr failure);

private:
    std::shared_ptr<const DriveApiClient> _client;
};

}  // namespace bramet
