#pragma once

// The first song link of any site the web import reads, found in a text
// (a pasted or shared link). Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

struct SongSiteLink {
    // The canonical form of the first link a site's finder recognises; the
    // finders are asked in a fixed order (Ultimate Guitar, Worship Together,
    // Accordi e Spartiti, Classic Country, Chordie), first answer wins.
    static std::optional<std::string> find(std::string_view text);
};

}  // namespace bramet
