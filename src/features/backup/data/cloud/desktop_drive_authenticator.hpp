#pragma once

// Sign-in to Google Drive for a desktop app: the system browser shows
// Google's consent page, the answer comes back to a short-lived HTTP server
// on 127.0.0.1, and the code is exchanged with PKCE (S256). Only the refresh
// token is stored (in the keyring); access tokens live in memory and are
// renewed shortly before they expire. Tokens never reach logs or reports.
// Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/backup/data/cloud/drive_authenticator.hpp"

namespace bramet {

class HttpClient;

// The app's OAuth client identity, a setting of the build.
struct DesktopOAuthClient {
    std::string clientId;
    std::string clientSecret;
};

class DesktopDriveAuthenticator final : public DriveAuthenticator,
                                        public std::enable_shared_from_this<DesktopDriveAuthenticator> {
public:
    using OpenBrowser = std::function<Task<bool>(std::string url)>;
    // Operation, code and stack trace of a reported sign-in failure.
    using Diagnostics = std::function<void(const std::string& operation, const std::string& code,
                                           const std::string& stackTrace)>;
    // Milliseconds of a monotonic clock.
    using Clock = std::function<std::int64_t()>;

    struct Options {
        DesktopOAuthClient oauthClient;
        std::shared_ptr<RefreshTokenStore> tokenStore;
        std::shared_ptr<HttpClient> httpClient;
        OpenBrowser openBrowser;
        // When no browser opens: shows the address for the user to open by
        // hand, with how to stop waiting, and gives whether it could; the
        // sign-in then waits for the redirect as usual. None, or false: the
        // sign-in fails with "desktop:browser".
        std::function<bool(const std::string& url, std::function<void()> stop)> showAddress;
        // The sign-in whose address was shown ended.
        std::function<void()> hideAddress;
        Diagnostics diagnostics;
        std::vector<std::string> scopes;
        // Scheme and host of the consent page, and of the token and revoke endpoints.
        std::string authorizationBaseUrl;
        std::string tokenBaseUrl;
        std::chrono::milliseconds redirectTimeout = std::chrono::seconds(300);
        std::chrono::milliseconds requestTimeout = std::chrono::seconds(30);
        Clock clock;
    };

    // Use make(): the pending sign-in and requests keep the object alive.
    static std::shared_ptr<DesktopDriveAuthenticator> make(Options options);

    Task<std::string> accessToken(bool forceRefresh = false) override;
    Task<bool> authorize() override;
    Task<bool> isAuthorized() override;
    Task<void> revoke() override;
    void forgetToken() override;

    // 66 unreserved characters, each drawn uniformly from the system's
    // secure random source.
    static std::string randomString(std::size_t length);
    // SHA-256 of the verifier in URL-safe base64 without padding.
    static std::string codeChallenge(const std::string& verifier);

private:
    explicit DesktopDriveAuthenticator(Options options);

    Task<bool> runAuthorize();
    Task<std::map<std::string, std::string>> tokenRequest(std::string operation,
                                                          std::vector<std::pair<std::string, std::string>> fields);
    Task<std::string> refresh();
    std::string keepAccessToken(const std::map<std::string, std::string>& answer);
    Task<std::optional<std::string>> readRefreshToken(std::string operation);
    Task<void> forgetRefreshToken();
    void report(const std::string& operation, const std::string& code);
    std::int64_t now() const;

    Options _options;
    std::optional<std::string> _accessToken;
    std::optional<std::int64_t> _expiresAt;
    std::shared_ptr<Task<bool>> _signIn;
    std::shared_ptr<Task<std::string>> _refreshing;
};

}  // namespace bramet
