#include "features/ug_import/data/services/url_origin.hpp"

#include <glib.h>

#include "core/text/text.hpp"

namespace bramet {

int UrlOrigin::effectivePort() const {
    if (port != -1) return port;
    return scheme == "https" ? 443 : scheme == "http" ? 80 : -1;
}

bool UrlOrigin::sameAs(const UrlOrigin& other) const {
    // Only this side's user info is checked, so call it on the address being tested.
    return !userInfo && scheme == other.scheme && host == other.host && effectivePort() == other.effectivePort();
}

std::optional<UrlOrigin> urlOriginOf(const std::string& url) {
    GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!parsed) return std::nullopt;
    UrlOrigin origin;
    const char* scheme = g_uri_get_scheme(parsed);
    const char* host = g_uri_get_host(parsed);
    // GLib owns these strings, so they are copied before the unref; a missing host becomes empty.
    origin.scheme = text::asciiLower(scheme ? scheme : "");
    origin.host = text::asciiLower(host ? host : "");
    origin.port = g_uri_get_port(parsed);
    origin.userInfo = g_uri_get_userinfo(parsed) != nullptr;
    g_uri_unref(parsed);
    return origin;
}

}  // namespace bramet
