#pragma once

// The extra of the route "/artist": whose songs to list, and whether the
// library filters narrow them (only when opened from the library list).

#include <string>

namespace bramet {

struct ArtistRouteArgs {
    std::string name;  // as stored on the songs; empty for songs without an artist
    bool respectFilters = false;
};

}  // namespace bramet
