#pragma once

// Where Google's sign-in and Drive are, and the app's OAuth client identity.
// The identity is a setting of the build (BRAMET_GOOGLE_CLIENT_ID and
// BRAMET_GOOGLE_CLIENT_SECRET, as CMake cache variables or in the
// environment at run time); BRAMET_GOOGLE_BASE_URL points every endpoint at
// one address (bramet-fake-google). Any thread (plain value).

#include <string>

namespace bramet {

struct GoogleSettings {
    std::string authorizationBaseUrl;
    std::string tokenBaseUrl;
    std::string driveBaseUrl;
    std::string clientId;
    std::string clientSecret;

    // Drive can be offered: the build has a client id, or a stand-in Google
    // is configured.
    bool available() const { return !clientId.empty(); }

    // From the build and the environment.
    static GoogleSettings fromEnvironment();
};

}  // namespace bramet
