#pragma once

// Chord-page links of Accordi e Spartiti: "/accordi" and three path segments
// on the site's host. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

struct AccordiSpartitiLink {
    // The canonical link (https, the "www." host, the first three segments
    // after "/accordi", a final "/") of the first chord-page link in the text.
    static std::optional<std::string> find(std::string_view text);
    // The site's canonical origin, "https://www." and the host.
    static std::string canonicalOrigin();
};

}  // namespace bramet
