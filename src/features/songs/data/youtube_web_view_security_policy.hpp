#pragma once

// What the YouTube web views (the mini player and the video search page) may
// load, and how they answer what they may not. Any thread.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bramet {

struct YoutubeWebViewSettings {
    bool mediaPlaybackRequiresUserGesture = true;
    bool inlineMediaPlayback = true;
    bool pictureInPicture = false;
    bool zoom = false;
    bool builtInZoomControls = false;
    bool displayZoomControls = false;
    bool contextMenuDisabled = true;

    bool operator==(const YoutubeWebViewSettings&) const = default;
};

enum class ServerTrustAnswer { cancel };

struct BlockedResourceResponse {
    int status = 403;
    std::string reason = "Forbidden";
    std::string contentType = "text/plain";
    std::string encoding = "utf-8";
    std::vector<std::pair<std::string, std::string>> headers = {{"Cache-Control", "no-store"}};
    std::string body;
};

class YoutubeWebViewSecurityPolicy {
public:
    // Each admitted itself and with any subdomain.
    static const std::vector<std::string>& allowedDomains();
    // The root of the privacy-enhanced embed host: the player page's base address.
    static const std::string& playerBaseUrl();

    static YoutubeWebViewSettings createPlayerSettings();
    static YoutubeWebViewSettings createSearchSettings();
    // https only, no user information, port 443 if any, an allowed host.
    static bool allowsUri(const std::optional<std::string>& uri);
    // As above, and also any address of the exact origins given
    // ("http://127.0.0.1:8080"): tests point the views at a loopback server
    // this way. The app passes none.
    static bool allowsUri(const std::optional<std::string>& uri, const std::vector<std::string>& extraOrigins);
    // The same allow-list as the rules of a WebKit content blocker (JSON): every
    // load of a web address is blocked unless it is an https address of an
    // allowed domain (or of an extra origin). Addresses without an authority
    // (data:, blob:, about:) stay untouched.
    static std::string contentBlockerRules(const std::vector<std::string>& extraOrigins = {});
    static ServerTrustAnswer rejectUntrustedCertificate() { return ServerTrustAnswer::cancel; }
    static BlockedResourceResponse blockedResourceResponse() { return {}; }

private:
    static YoutubeWebViewSettings baseSettings(bool forPlayer);
};

class YoutubeLocalPlayerPage {
public:
    static constexpr std::string_view host = "player.bramet.invalid";
    static bool isPlayerPage(const std::optional<std::string>& uri);
};

}  // namespace bramet
