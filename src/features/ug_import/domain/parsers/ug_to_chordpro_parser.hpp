#pragma once

// Ultimate Guitar chord sheet markup ("[ch]G[/ch]" over the lyric, "[tab]"
// blocks, bracketed section labels, fingerings, bars, notes, staves and capo
// lines) to the app's ChordPro text, with the capo the sheet is played with;
// the chords come out as they sound (moved up by the capo). One pure
// function: never fails, keeps no state; any thread.

#include <optional>
#include <string_view>

#include "features/songs/domain/parsers/chordpro_parser.hpp"

namespace bramet {

class UGToChordProParser {
public:
    // A given capo (the page's own) wins over capo statements in the text; 0 means none.
    static ParsedChordProResult parse(std::string_view markup, std::optional<int> capo = std::nullopt);
};

}  // namespace bramet
