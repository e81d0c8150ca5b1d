/*
 * Decides from an address's parsed origin, not its raw text, whether the hidden page may load it,
 * and builds the user agent it sends. An address passes by the fixed site rules or, failing those,
 * by matching the configured origin.
 */
#include "features/ug_import/data/services/ug_web_view_security_policy.hpp"

#include <glib.h>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/ug_import/data/services/url_origin.hpp"

namespace bramet {

bool UgWebViewSecurityPolicy::allowsSiteUri(const std::optional<std::string>& uri) {
    if (!uri) return false;
    const auto origin = urlOriginOf(*uri);
    if (!origin || origin->scheme != "https" || origin->host.empty() || origin->userInfo) return false;
    // -1 means no port was written, which for https is 443.
    if (origin->port != -1 && origin->port != 443) return false;
    const std::string suffix = "." + std::string(kDomain);
    return origin->host == kDomain ||
           (origin->host.size() > suffix.size() && origin->host.ends_with(suffix));
}

bool UgWebViewSecurityPolicy::allowsUri(const std::optional<std::string>& uri) const {
    if (allowsSiteUri(uri)) return true;
    if (!uri || !_servedFrom) return false;
    const auto origin = urlOriginOf(*uri);
    const auto served = urlOriginOf(*_servedFrom);
    return origin && served && origin->sameAs(*served);
}

std::string UgWebViewSecurityPolicy::desktopUserAgent(const std::optional<std::string>& platformUserAgent) {
    static const text::Regex kChrome(R"(Chrome/(\d+(?:\.\d+)*))");
    std::string version = "151.0.0.0";
    if (platformUserAgent) {
        const std::u16string agent = text::toUtf16(*platformUserAgent);  // outlives the match
        // Only the version is taken from the platform's agent, so "Chrome/120.0.1" gives
        // "120.0.1"; without a match the default stays.
        if (const auto m = kChrome.search(agent)) version = m->str(1);
    }
    return "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/" + version +
           " Safari/537.36";
}

}  // namespace bramet
