#pragma once

// A grant's refresh token in the system keyring, through the secure-storage
// plugin, which refuses to fall back to a file for it: a keyring failure is
// an error here. Main thread only.

#include <memory>
#include <string>

#include "features/backup/data/cloud/drive_authenticator.hpp"

namespace bramet {

class PlatformChannels;

class SecureRefreshTokenStore final : public RefreshTokenStore {
public:
    static constexpr const char* kBackupKey = "drive_refresh_token";
    static constexpr const char* kSyncKey = "drive_sync_refresh_token";

    SecureRefreshTokenStore(std::shared_ptr<PlatformChannels> channels, std::string key);

    Task<std::optional<std::string>> read() override;
    Task<void> write(std::string token) override;
    Task<void> remove() override;

private:
    std::shared_ptr<PlatformChannels> _channels;
    std::string _key;
};

}  // namespace bramet
