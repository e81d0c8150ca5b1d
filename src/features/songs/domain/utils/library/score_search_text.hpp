#pragma once

// The readable words of a song (no tab blocks, directives or chords), their
// folded form for accent- and case-insensitive search, the normal form of a
// query, and a found place with a snippet around it. The folded form is what
// the library stores as a version's search text, so changing it changes
// every stored search text. Static and pure; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

struct ScoreTextMatch {
    std::string snippet;  // readable text around the match, "…" where cut
    std::string matched;  // the matched part as written in the readable text

    bool operator==(const ScoreTextMatch&) const = default;
};

class ScoreSearchText {
public:
    // Tab blocks and directives become blanks, bracket groups go, white-space
    // runs become one blank, trimmed; none when nothing is left.
    static std::optional<std::string> readable(std::optional<std::string_view> chordPro);
    // The fold of the readable text: what is stored as the search text.
    static std::optional<std::string> of(std::optional<std::string_view> chordPro);
    // White-space runs to one blank, trimmed, folded.
    static std::string normalizeQuery(std::string_view query);
    // The first place of the query's normal form in the song's readable text.
    static std::optional<ScoreTextMatch> matchIn(std::optional<std::string_view> chordPro, std::string_view query);

    // Lower case, then the accented vowels à..ü to plain vowels; every
    // UTF-16 unit keeps its position, which matchIn relies on.
    static std::u16string fold(std::u16string_view text);
    static std::string fold(std::string_view text);
};

}  // namespace bramet
