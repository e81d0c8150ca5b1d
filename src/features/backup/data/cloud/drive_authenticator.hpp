#pragma once

// What the rest of the app sees of one Drive grant (backups or sync).

#include <optional>
#include <string>

#include "core/utils/task.hpp"

namespace bramet {

class DriveAuthenticator {
public:
    virtual ~DriveAuthenticator() = default;
    // A valid bearer token; fails with CloudBackupError "desktop:none" when
    // the user never signed in.
    virtual Task<std::string> accessToken(bool forceRefresh = false) = 0;
    // The browser sign-in: true when connected, false when the user
    // cancelled or no answer came.
    virtual Task<bool> authorize() = 0;
    virtual Task<bool> isAuthorized() = 0;
    // Forgets both tokens and asks Google to revoke one; never fails.
    virtual Task<void> revoke() = 0;
    virtual void forgetToken() = 0;
};

// Where the refresh token of one grant lives: the system keyring, never a
// plain file. Failures are thrown (any exception).
class RefreshTokenStore {
public:
    virtual ~RefreshTokenStore() = default;
    virtual Task<std::optional<std::string>> read() = 0;
    virtual Task<void> write(std::string token) = 0;
    virtual Task<void> remove() = 0;
};

}  // namespace bramet
