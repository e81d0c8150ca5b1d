#pragma once

// How bramet-sync-device signs in to Drive: with the sync grant the app
// stored in the system keyring, or, for a stand-in Drive on this machine
// only, with a refresh token handed in by the environment (tests and trying
// by hand against bramet-fake-google). A token from the environment is
// refused for any other address: it would send a grant named on a command
// line to a remote server. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "features/backup/data/cloud/drive_authenticator.hpp"

namespace bramet::engine {
class PluginRegistry;
}

namespace bramet {
class PlatformChannels;
}

namespace bramet::tools {

inline constexpr const char* kSyncDeviceTokenVariable = "BRAMET_SYNC_REFRESH_TOKEN";

// The address's host is 127.0.0.1, ::1 or localhost (any letter case), with
// http or https; false for anything that does not parse.
bool isLoopbackAddress(std::string_view url);

// A refresh token kept in memory for this process only.
class SyncDeviceMemoryTokenStore final : public RefreshTokenStore {
public:
    explicit SyncDeviceMemoryTokenStore(std::optional<std::string> token) : _token(std::move(token)) {}
    Task<std::optional<std::string>> read() override;
    Task<void> write(std::string token) override;
    Task<void> remove() override;

private:
    std::optional<std::string> _token;
};

// Where the refresh token comes from, and the platform side the stored
// grant is read through (the app's secure-storage plugin on a registry
// without a view).
struct SyncDeviceGrant {
    std::shared_ptr<RefreshTokenStore> tokens;
    std::shared_ptr<engine::PluginRegistry> registry;
    std::shared_ptr<PlatformChannels> channels;
    bool fromEnvironment = false;
};

class SyncDeviceGrantRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The environment's token when `environmentToken` is set (refused with
// SyncDeviceGrantRefused unless `driveBaseUrl` is loopback), else the
// stored sync grant.
SyncDeviceGrant syncDeviceGrant(const std::string& driveBaseUrl, std::optional<std::string> environmentToken);

}  // namespace bramet::tools
