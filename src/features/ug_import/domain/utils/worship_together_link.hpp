#pragma once

// Song links of Worship Together: "/songs/<name>", "/es/canciones/<name>" or
// "/pt/cancoes/<name>" on the site's host. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

struct WorshipTogetherLink {
    // The canonical link (https, the "www." host, the path as written with a
    // final "/", no query or fragment) of the first song link in the text.
    static std::optional<std::string> find(std::string_view text);
    // The site's canonical origin, "https://www." and the host.
    static std::string canonicalOrigin();
};

}  // namespace bramet
