#pragma once

// Ultimate Guitar's page data (the JSON a page publishes, "store" → "page" →
// "data") read into the web import's records, and the site's addresses. The
// data is untrusted: a member of the wrong kind fails the page with a
// SitePageFormatError, never with a crash. Pure; any thread (the parses run
// on a worker).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/ug_import/domain/models/ug_import_records.hpp"

namespace bramet {

struct UGPlaylistEntry {
    std::string songName;
    std::string artistName;
    std::string type;
    std::string tabUrl;
    std::optional<std::string> tabAccessType;

    // Chords, tabs, bass tabs or ukulele chords, open to everyone, with an address.
    bool isImportable() const;

    bool operator==(const UGPlaylistEntry&) const = default;
};

struct UGPlaylist {
    std::string name;  // trimmed
    std::vector<UGPlaylistEntry> entries;

    bool operator==(const UGPlaylist&) const = default;
};

class UgPageData {
public:
    // Search and artist pages are on the main host, song pages on the tabs host.
    static constexpr std::string_view kMainOrigin = "https://www.ultimate-guitar.com";
    static constexpr std::string_view kTabsOrigin = "https://tabs.ultimate-guitar.com";

    // The type filter chips ("Chords", "Tab", "Bass", "Ukulele") as the
    // search page's "type" and the artist page's "filter"; empty for others.
    static std::string typeCode(std::string_view filter);
    static std::string artistFilterValue(std::string_view filter);
    // The type the results of a chip carry ("Tab" lists "Tabs"); empty for others.
    static std::string resultTypeOf(std::string_view filter);

    // The title search address; `type` is the one filter that applies, if any.
    static std::string searchUrl(std::string_view query, int page, const std::optional<std::string>& type);
    // The artist page of the band whose name is the query, when the search
    // page lists one. Throws on unreadable data (the caller falls back).
    static std::optional<std::string> artistUrl(std::string_view searchPage, std::string_view query, int page,
                                                const std::optional<std::string>& type);
    // Song page addresses on any host of the site move to the tabs host.
    static std::string normalizeUrl(std::string_view url);

    static std::vector<UGSearchResult> parseSearchResults(std::string_view pageData);
    // Top, latest and other tabs, the first of each id.
    static std::vector<UGSearchResult> parseArtistResults(std::string_view pageData);
    // Throws UnsupportedTabTypeException for a "Pro" song.
    static UGTabContent parseTabContent(std::string_view pageData, std::string_view normalizedUrl);
    static UGPlaylist parseSharedPlaylist(std::string_view pageData);
};

}  // namespace bramet
