#pragma once

// Chord text as the Ultimate Guitar app shares it (chords over lyrics with
// bracketed section labels, no "[ch]" tags) made readable for the markup
// converter, and the tagging of untagged chord lines inside site markup.
// Static and pure; any thread.

#include <string>
#include <string_view>

namespace bramet {

class UgSharedText {
public:
    // Some line is a bracketed label with a word of three letters or more ("[Chorus]").
    static bool looksLikeUgApp(std::string_view text);
    // Every chord line tagged, chords in letter names, the gaps between tokens kept.
    static std::string toUgMarkup(std::string_view text);
    // Chord lines without "[ch]" get their chords tagged as written, in place
    // (a lone capital letter is taken for a word, not a chord).
    static std::u16string tagUntaggedChordLines(std::u16string_view text);
};

}  // namespace bramet
