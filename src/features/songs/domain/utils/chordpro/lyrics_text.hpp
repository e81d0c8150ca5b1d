#pragma once

// The lyrics of a song as plain text, with its comment headings as section
// labels, and of a setlist as one text: what the copy-lyrics actions put on
// the clipboard. Pure; any thread (the callback must be too).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bramet {

// Gets the whole text of a comment directive ("c: Chorus") and gives the
// label to show; an empty label shows nothing.
using SectionLabel = std::function<std::string(std::string_view directive)>;

// Chords, tabs and chord-only lines are left out; one empty line separates
// sections.
std::string lyricsText(std::string_view chordPro, const SectionLabel& label);

struct SetlistLyricsItem {
    std::string lyrics;
    std::string title;

    bool operator==(const SetlistLyricsItem&) const = default;
};

// Songs with blank lyrics are left out; the others are written as title,
// empty line, lyrics, separated by "* * *" lines.
std::string setlistLyricsText(const std::vector<SetlistLyricsItem>& items);

}  // namespace bramet
