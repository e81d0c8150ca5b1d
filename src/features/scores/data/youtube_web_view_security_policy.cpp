/*
 * Judges addresses against a fixed list of domains and builds the web view settings for the player
 * and the search page. Both address checks start from one GLib parse that lower-cases scheme and
 * host, and text that does not parse is refused. The two settings factories share one builder and
 * differ only in the flag they pass.
 */
#include "features/scores/data/youtube_web_view_security_policy.hpp"

#include "core/text/text.hpp"

#include <glib.h>

namespace bramet {

namespace {

struct ParsedUri {
    std::string scheme;
    std::string host;
    bool hasUser = false;
    // Stays -1 when the address names no port, as GLib reports it.
    int port = -1;
};

std::optional<ParsedUri> parse(const std::string& text) {
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) return std::nullopt;
    ParsedUri parsed;
    parsed.scheme = g_uri_get_scheme(uri) != nullptr ? text::toLower(g_uri_get_scheme(uri)) : "";
    parsed.host = g_uri_get_host(uri) != nullptr ? text::toLower(g_uri_get_host(uri)) : "";
    parsed.hasUser = g_uri_get_userinfo(uri) != nullptr;
    parsed.port = g_uri_get_port(uri);
    // The getters return pointers owned by the URI, so the strings must be copied out before this
    // release.
    g_uri_unref(uri);
    return parsed;
}

}  // namespace

const std::vector<std::string>& YoutubeWebViewSecurityPolicy::allowedDomains() {
    static const std::vector<std::string> domains = {"youtube-nocookie.com", "youtube.com",          "ytimg.com",
                                                     "googlevideo.com",      "googleusercontent.com", "gstatic.com"};
    return domains;
}

const std::string& YoutubeWebViewSecurityPolicy::playerBaseUrl() {
    static const std::string base = "https://www.youtube-nocookie.com/";
    return base;
}

YoutubeWebViewSettings YoutubeWebViewSecurityPolicy::baseSettings(bool forPlayer) {
    YoutubeWebViewSettings settings;
    // The player starts on the app's command; the search page never plays by itself.
    settings.mediaPlaybackRequiresUserGesture = !forPlayer;
    return settings;
}

YoutubeWebViewSettings YoutubeWebViewSecurityPolicy::createPlayerSettings() {
    return baseSettings(true);
}

YoutubeWebViewSettings YoutubeWebViewSecurityPolicy::createSearchSettings() {
    return baseSettings(false);
}

bool YoutubeWebViewSecurityPolicy::allowsUri(const std::optional<std::string>& uri) {
    if (!uri) return false;
    auto parsed = parse(*uri);
    if (!parsed || parsed->scheme != "https" || parsed->host.empty() || parsed->hasUser) return false;
    // An https address without a port gives -1 and one with :443 gives 443; :8443 is refused.
    if (parsed->port != -1 && parsed->port != 443) return false;
    for (const auto& domain : allowedDomains()) {
        if (parsed->host == domain || parsed->host.ends_with("." + domain)) return true;
    }
    return false;
}

// Compares the whole host, so a subdomain of it does not match.
bool YoutubeLocalPlayerPage::isPlayerPage(const std::optional<std::string>& uri) {
    if (!uri) return false;
    auto parsed = parse(*uri);
    return parsed && parsed->scheme == "https" && parsed->host == host;
}

}  // namespace bramet
