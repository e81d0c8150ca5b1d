#pragma once

// Reads Chordie pages: a song page's sheet lines (chord spans, comments,
// lyrics, tab sections) as ChordPro with inline chords, and a search page's
// hits. Pure; run on a worker (pages are untrusted and may be large).

#include <string>
#include <string_view>
#include <vector>

#include "features/ug_import/domain/models/ug_import_records.hpp"

namespace bramet {

struct ChordieSong {
    std::string title;    // may be empty
    std::string artist;   // may be empty
    std::string content;  // ChordPro body, no title or artist directive
    bool hasChords = false;

    bool operator==(const ChordieSong&) const = default;
};

struct ChordieParser {
    // Throws UgImportException: songRemoved for a page without sheet that
    // shows the removed-song notice, structureChanged for any other page
    // without sheet or a sheet that yields no text.
    static ChordieSong parse(std::string_view html);
    // The notice the site shows in place of a song taken down.
    static bool isRemovedPage(std::string_view html);
    // The hits of a search page in page order, one per song link. Throws
    // UgImportException structureChanged for a page with neither the result
    // list nor the result count.
    static std::vector<UGSearchResult> parseSearchResults(std::string_view html);
};

}  // namespace bramet
