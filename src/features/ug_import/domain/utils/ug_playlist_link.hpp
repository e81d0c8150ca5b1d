#pragma once

// The first Ultimate Guitar shared playlist link in a text, in canonical
// form. The site shares playlists in three forms: its app puts the token in
// the path ("/playlist/shared/<token>"), its playlist pages have theirs in the
// path too ("/playlist/v2/<token>"), its older web pages in the "h" parameter
// of "/user/playlist/shared". Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

class UgPlaylistLink {
public:
    // The app form wins when a text holds several forms, then the page form.
    // None without a link, or when the site form's "h" is missing or not a
    // whole token.
    static std::optional<std::string> find(std::string_view text);
    // True for a link whose path is the app form's; false for anything else,
    // also for a text that is no address.
    static bool isFromApp(std::string_view link);

    static std::string appLink(std::string_view token);
    static std::string pageLink(std::string_view token);
    static std::string siteLink(std::string_view token);
};

}  // namespace bramet
