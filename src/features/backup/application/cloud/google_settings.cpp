/*
 * Works out the OAuth client and the three endpoint addresses. A value from the environment wins
 * over the build's, and a base address replaces all of Google's hosts at once.
 */
#include "features/backup/application/cloud/google_settings.hpp"

#include <cstdlib>

#ifndef BRAMET_GOOGLE_CLIENT_ID
#define BRAMET_GOOGLE_CLIENT_ID ""
#endif
#ifndef BRAMET_GOOGLE_CLIENT_SECRET
#define BRAMET_GOOGLE_CLIENT_SECRET ""
#endif

namespace bramet {

namespace {

std::string environment(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, so it cannot blank out the build's value.
    return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

}  // namespace

GoogleSettings GoogleSettings::fromEnvironment() {
    GoogleSettings settings;
    settings.clientId = environment("BRAMET_GOOGLE_CLIENT_ID", BRAMET_GOOGLE_CLIENT_ID);
    settings.clientSecret = environment("BRAMET_GOOGLE_CLIENT_SECRET", BRAMET_GOOGLE_CLIENT_SECRET);
    // Trailing slashes are cut: "host//" becomes "host". A value of nothing but slashes ends up
    // empty and selects Google's own addresses.
    std::string base = environment("BRAMET_GOOGLE_BASE_URL", "");
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (!base.empty()) {
        settings.authorizationBaseUrl = settings.tokenBaseUrl = settings.driveBaseUrl = base;
        // The stand-in accepts any client.
        if (settings.clientId.empty()) settings.clientId = "bramet-desktop";
    } else {
        settings.authorizationBaseUrl = "https://accounts.google.com";
        settings.tokenBaseUrl = "https://oauth2.googleapis.com";
        settings.driveBaseUrl = "https://www.googleapis.com";
    }
    return settings;
}

}  // namespace bramet
