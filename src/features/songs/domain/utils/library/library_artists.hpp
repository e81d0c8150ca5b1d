#pragma once

// The library list grouped by artist: every artist with its song count and
// covers, one artist's songs, and artist suggestions for a query. Artists
// are one group when their folded forms agree (case, folded accents, white
// space). Pure; computed afresh on every call.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "features/songs/domain/models/score.hpp"

namespace bramet {

struct LibraryArtist {
    std::string name;  // as first written, trimmed; empty for songs without an artist
    int songCount = 0;
    std::vector<std::string> coverPaths;  // at most 4, recently opened songs first

    static constexpr std::size_t kMaxCovers = 4;

    static LibraryArtist of(std::string name, const std::vector<Score>& songs);

    bool operator==(const LibraryArtist&) const = default;
    std::size_t hash() const;
    std::string toString() const;
};

// Sorted by folded artist; the songs without an artist come last in both orders.
std::vector<LibraryArtist> libraryArtists(const std::vector<Score>& songs, bool ascending = true);
// At most 3 artists whose folded name, or a later word of it, begins with the
// folded query; the largest first.
std::vector<LibraryArtist> artistsMatching(const std::vector<Score>& songs, std::string_view query);
// The songs of one artist; none for an empty name.
std::vector<Score> songsByArtist(const std::vector<Score>& songs, std::string_view artist);
// As songsByArtist, but an empty name gives the songs without an artist.
std::vector<Score> songsOfArtistPage(const std::vector<Score>& songs, std::string_view artist);

}  // namespace bramet
