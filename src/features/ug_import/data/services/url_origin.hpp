#pragma once

// The origin of an address (scheme, host, port) as the hidden web pages'
// allow-lists compare them: scheme and host lower-cased, the port as written
// (-1 when none), and whether the address carries user info, which no
// allowed address may.

#include <optional>
#include <string>

namespace bramet {

struct UrlOrigin {
    std::string scheme;
    std::string host;
    int port = -1;
    bool userInfo = false;

    // The written port, else the scheme's own (443, 80), else -1.
    int effectivePort() const;
    // Same scheme, host and effective port, and no user info in this one.
    bool sameAs(const UrlOrigin& other) const;
};

// None for text that is not an absolute address.
std::optional<UrlOrigin> urlOriginOf(const std::string& url);

}  // namespace bramet
