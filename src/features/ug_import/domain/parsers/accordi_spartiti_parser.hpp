#pragma once

// Reads Accordi e Spartiti pages: the song page's chords-over-lyrics text as
// ChordPro with its title and artist, and the search page's hits. Pure; run
// on a worker (pages are untrusted and may be large).

#include <string>
#include <string_view>
#include <vector>

#include "features/ug_import/domain/models/ug_import_records.hpp"

namespace bramet {

struct AccordiSpartitiSong {
    std::string title;
    std::string artist;
    std::string content;  // ChordPro body, no directives
    bool hasChords = false;

    bool operator==(const AccordiSpartitiSong&) const = default;
};

struct AccordiSpartitiParser {
    // Throws SitePageFormatError "Accordi e Spartiti: nessun brano" when the
    // page has no song text.
    static AccordiSpartitiSong parse(std::string_view html);
    // Every hit of a search page, in page order; a page of another shape
    // gives an empty list, never an error.
    static std::vector<UGSearchResult> parseSearchResults(std::string_view html);
};

}  // namespace bramet
