#pragma once

// Song links of Chordie: "/chord.pere/…" pages and "/source-songs/<digits>/"
// pages on the site's host. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

struct ChordieLink {
    // The canonical link (https, the "www." host, the path as written, a
    // final "/" after a source-songs number) of the first song link in the
    // text; a query or fragment is never part of it.
    static std::optional<std::string> find(std::string_view text);
    // The site's canonical origin, "https://www." and the host.
    static std::string canonicalOrigin();
};

}  // namespace bramet
