#pragma once

// Reads Classic Country Song Lyrics song pages: the song's chords-over-lyrics
// text, found in a "pre" block or in the body under the page's large title,
// as ChordPro with its title, artist and composer credits. Also tells a song
// page from the site's other pages. Pure; run on a worker (pages are
// untrusted and may be large).

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace bramet {

struct ClassicCountrySong {
    std::string title;
    std::string artist;   // may be empty
    std::string content;  // "{composer: …}" lines, then the ChordPro body
    bool hasChords = false;

    bool operator==(const ClassicCountrySong&) const = default;
};

struct ClassicCountryParser {
    // Throws SitePageFormatError "classic-country: nessun brano" for a page
    // without a usable block, "classic-country: brano vuoto" for a block
    // with nothing after its heading and credits.
    static ClassicCountrySong parse(std::string_view html);
    // (title, artist) read from the page's title element, or none.
    static std::optional<std::pair<std::string, std::string>> pageTitle(std::string_view html);
    static bool isSongPage(std::string_view html);
    // The song's plain text: of the blocks with more than two lines, the one
    // with chord lines and the most lines (a "pre" block counts without
    // chords too). `title` picks among several large titles.
    static std::optional<std::string> songText(std::string_view html, const std::optional<std::string>& title);
};

}  // namespace bramet
