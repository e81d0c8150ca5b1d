#pragma once

// The addresses the hidden Ultimate Guitar page may load, and the browser it
// claims to be. Outside the tests every allowed address is https on port 443
// of the site's domain or a subdomain of it; when the site's pages are
// served from another origin (BRAMET_SONG_SITES_URL), that origin is allowed
// too. Immutable; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

class UgWebViewSecurityPolicy {
public:
    static constexpr std::string_view kDomain = "ultimate-guitar.com";

    UgWebViewSecurityPolicy() = default;
    // `servedFrom`: "scheme://host[:port]" the site's pages come from instead.
    explicit UgWebViewSecurityPolicy(std::optional<std::string> servedFrom) : _servedFrom(std::move(servedFrom)) {}

    bool allowsUri(const std::optional<std::string>& uri) const;
    // The site's own rules alone, whatever the configured origin.
    static bool allowsSiteUri(const std::optional<std::string>& uri);

    static std::string desktopUserAgent(const std::optional<std::string>& platformUserAgent);

    const std::optional<std::string>& servedFrom() const { return _servedFrom; }

private:
    std::optional<std::string> _servedFrom;
};

}  // namespace bramet
