#pragma once

// Reads a Worship Together song page: its chord-pro lines (or, without them,
// its lyrics block) as a ChordPro body with inline chords, and its title,
// worship leader, original key and tempo. Pure; run on a worker (pages are
// untrusted and may be large).

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

struct WorshipTogetherSong {
    std::string title;
    std::string artist;
    std::string content;  // ChordPro body: no title, artist, key or tempo directive
    std::optional<std::string> key;
    std::optional<int> bpm;
    bool hasChords = false;  // some chord note on the page has text

    bool operator==(const WorshipTogetherSong&) const = default;
};

struct WorshipTogetherParser {
    // Throws SitePageFormatError "WorshipTogether: né accordi né testo" when
    // the page gives neither chord lines nor lyrics.
    static WorshipTogetherSong parse(std::string_view html);
};

}  // namespace bramet
