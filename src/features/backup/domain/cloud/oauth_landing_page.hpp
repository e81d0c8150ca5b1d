#pragma once

// The page the browser shows once Google sends the user back to the app's
// loopback address. Any thread (pure).

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

enum class OAuthLandingOutcome {
    connected,  // the redirect carried a code and the exchange succeeded
    cancelled,  // the user refused
    failed,     // a code came back but the exchange (or the keyring) failed
};

// "it", "es" or "en" from an Accept-Language value: the first listed item
// that is one of them wins, weights are not looked at; "en" otherwise.
std::string oauthLandingLanguage(std::optional<std::string_view> acceptLanguage);

std::string oauthLandingPage(std::optional<std::string_view> acceptLanguage, OAuthLandingOutcome outcome);

}  // namespace bramet
