#include "features/ug_import/data/services/ug_web_view_security_policy.hpp"

#include <glib.h>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"

namespace bramet {

namespace {

struct Origin {
    std::string scheme;
    std::string host;
    int port = -1;
    bool userInfo = false;
};

std::optional<Origin> originOf(const std::string& uri) {
    GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!parsed) return std::nullopt;
    Origin origin;
    const char* scheme = g_uri_get_scheme(parsed);
    const char* host = g_uri_get_host(parsed);
    origin.scheme = text::asciiLower(scheme ? scheme : "");
    origin.host = text::asciiLower(host ? host : "");
    origin.port = g_uri_get_port(parsed);
    origin.userInfo = g_uri_get_userinfo(parsed) != nullptr;
    g_uri_unref(parsed);
    return origin;
}

int effectivePort(const Origin& origin) {
    if (origin.port != -1) return origin.port;
    return origin.scheme == "https" ? 443 : origin.scheme == "http" ? 80 : -1;
}

}  // namespace

bool UgWebViewSecurityPolicy::allowsSiteUri(const std::optional<std::string>& uri) {
    if (!uri) return false;
    const auto origin = originOf(*uri);
    if (!origin || origin->scheme != "https" || origin->host.empty() || origin->userInfo) return false;
    if (origin->port != -1 && origin->port != 443) return false;
    const std::string suffix = "." + std::string(kDomain);
    return origin->host == kDomain ||
           (origin->host.size() > suffix.size() && origin->host.ends_with(suffix));
}

bool UgWebViewSecurityPolicy::allowsUri(const std::optional<std::string>& uri) const {
    if (allowsSiteUri(uri)) return true;
    if (!uri || !_servedFrom) return false;
    const auto origin = originOf(*uri);
    const auto served = originOf(*_servedFrom);
    return origin && served && !origin->userInfo && origin->scheme == served->scheme && origin->host == served->host &&
           effectivePort(*origin) == effectivePort(*served);
}

std::string UgWebViewSecurityPolicy::desktopUserAgent(const std::optional<std::string>& platformUserAgent) {
    static const text::Regex kChrome(R"(Chrome/(\d+(?:\.\d+)*))");
    std::string version = "151.0.0.0";
    if (platformUserAgent) {
        const std::u16string agent = text::toUtf16(*platformUserAgent);  // outlives the match
        if (const auto m = kChrome.search(agent)) version = m->str(1);
    }
    return "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/" + version +
           " Safari/537.36";
}

}  // namespace bramet
