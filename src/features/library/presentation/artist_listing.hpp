#pragma once

// What the artist screen lists: one artist's songs by title, narrowed by
// the library filters when the screen respects them (unless "show all" is
// on), with the header's summary and the filter note. Plain C++; main thread.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "features/songs/domain/library_filters.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/library/presentation/library_view.hpp"

namespace bramet {

// The artist's songs (an empty name: the songs without an artist), by
// lower-cased title.
std::vector<Score> artistSongsInOrder(const std::vector<Score>& songs, std::string_view name);

struct ArtistListingInputs {
    std::string name;
    bool respectFilters = false;
    bool showAll = false;
    LibraryFilters filters;
    LibraryNames names;
    std::string localeName = "en";
};

struct ArtistListing {
    std::string title;  // the name, or the missing-artist text
    std::vector<Score> shown;
    std::map<std::string, std::string> versionMatches;
    std::size_t songCount = 0;  // the artist's songs, filters aside
    bool hiddenByFilter = false;
    std::string summary;
    // The note under the header, when there is one, and its button.
    std::optional<std::string> note;
    std::string noteAction;
};

ArtistListing computeArtistListing(const std::vector<Score>& library, const ArtistListingInputs& in);

// "No songs" / "1 song" / "N songs", then " · " and the versions when the
// songs have more versions than there are songs.
std::string artistSummary(std::string_view localeName, const std::vector<Score>& songs);

// The selection kept to the uuids still shown.
std::set<std::string> keepShown(const std::set<std::string>& selection, const std::vector<Score>& shown);

}  // namespace bramet
