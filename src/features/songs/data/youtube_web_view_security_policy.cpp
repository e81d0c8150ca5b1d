/*
 * Decides which addresses the YouTube web views may load, in two forms: a yes or no for one
 * address, and a JSON rule list for WebKit's content blocker. Both forms draw on the same domain
 * list and can take the same extra origins, so a change in how an address is matched has to be
 * made in both or they will disagree. The yes-or-no form compares the lower-cased scheme, host and
 * port that GLib splits out, while the rules match patterns against the whole address.
 */
#include "features/songs/data/youtube_web_view_security_policy.hpp"

#include "core/text/text.hpp"

#include <glib.h>
#include <nlohmann/json.hpp>

namespace bramet {

namespace {

// The parts of an address that the checks compare. Port -1 means the address names none, which is
// also what GLib reports.
struct ParsedUri {
    std::string scheme;
    std::string host;
    bool hasUser = false;
    int port = -1;
};

std::optional<ParsedUri> parse(const std::string& text) {
    // GLib gives null for text that is not an absolute address, so a relative one such as "/watch"
    // ends here as none. The strings it hands out belong to the GUri and are copied before the
    // unref. An address without a host, such as a data: one, still parses and leaves host empty,
    // which callers must test for.
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) return std::nullopt;
    ParsedUri parsed;
    parsed.scheme = g_uri_get_scheme(uri) != nullptr ? text::toLower(g_uri_get_scheme(uri)) : "";
    parsed.host = g_uri_get_host(uri) != nullptr ? text::toLower(g_uri_get_host(uri)) : "";
    parsed.hasUser = g_uri_get_userinfo(uri) != nullptr;
    parsed.port = g_uri_get_port(uri);
    g_uri_unref(uri);
    return parsed;
}

int effectivePort(const ParsedUri& uri) {
    if (uri.port != -1) return uri.port;
    if (uri.scheme == "https") return 443;
    if (uri.scheme == "http") return 80;
    return -1;
}

bool sameOrigin(const ParsedUri& a, const ParsedUri& b) {
    return a.scheme == b.scheme && a.host == b.host && effectivePort(a) == effectivePort(b);
}

// Escapes the characters that mean something in a content-blocker pattern.
std::string escapePattern(std::string_view text) {
    // "ytimg.com" becomes "ytimg\.com"; unescaped, the dot would match any character.
    std::string out;
    for (char c : text) {
        if (std::string_view(".*+?^$()[]{}|\\").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// The action cancels only rules that stand earlier in the list, so an allow rule has to come after
// the block rule it lifts.
nlohmann::json allowRule(const std::string& pattern) {
    return {{"trigger", {{"url-filter", pattern}}}, {"action", {{"type", "ignore-previous-rules"}}}};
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
    if (parsed->port != -1 && parsed->port != 443) return false;
    for (const auto& domain : allowedDomains()) {
        if (parsed->host == domain || parsed->host.ends_with("." + domain)) return true;
    }
    return false;
}

bool YoutubeWebViewSecurityPolicy::allowsUri(const std::optional<std::string>& uri,
                                            const std::vector<std::string>& extraOrigins) {
    if (allowsUri(uri)) return true;
    if (!uri || extraOrigins.empty()) return false;
    auto parsed = parse(*uri);
    if (!parsed || parsed->host.empty() || parsed->hasUser) return false;
    for (const auto& origin : extraOrigins) {
        auto allowed = parse(origin);
        if (allowed && !allowed->host.empty() && sameOrigin(*parsed, *allowed)) return true;
    }
    return false;
}

std::string YoutubeWebViewSecurityPolicy::contentBlockerRules(const std::vector<std::string>& extraOrigins) {
    // WebKit hands the blocker normalised addresses: the authority always ends
    // with "/", and a default port is dropped. The host part may therefore hold
    // no "/", "?", "#", "@" (user information) or ":" (another port).
    auto rules = nlohmann::json::array();
    // Must stay first, since the allow rules below only undo what precedes them. Requiring "://"
    // is what leaves data: and about: addresses alone.
    rules.push_back({{"trigger", {{"url-filter", "^[^:]+://"}}}, {"action", {{"type", "block"}}}});
    for (const auto& domain : allowedDomains()) {
        rules.push_back(allowRule("^https://" + escapePattern(domain) + "/"));
        // Subdomains need a rule of their own: the class takes "www" and the escaped dot must
        // follow, so the bare domain matches only the rule above.
        rules.push_back(allowRule("^https://[^/?#@:]*\\." + escapePattern(domain) + "/"));
    }
    for (const auto& origin : extraOrigins) {
        auto parsed = parse(origin);
        if (!parsed || parsed->host.empty() || parsed->hasUser) continue;
        std::string authority = parsed->host;
        // The temporary ParsedUri without a port yields the scheme's default. An https origin
        // written with :443 thus loses the port, as the normalised address does, while 8080 on
        // http is kept.
        if (parsed->port != -1 && parsed->port != effectivePort({parsed->scheme, "", false, -1})) {
            authority += ":" + std::to_string(parsed->port);
        }
        rules.push_back(allowRule("^" + escapePattern(parsed->scheme + "://" + authority) + "/"));
    }
    return rules.dump();
}

bool YoutubeLocalPlayerPage::isPlayerPage(const std::optional<std::string>& uri) {
    if (!uri) return false;
    auto parsed = parse(*uri);
    return parsed && parsed->scheme == "https" && parsed->host == host;
}

}  // namespace bramet
