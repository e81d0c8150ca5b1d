#pragma once

// Chooses the lines of a parsed song that a reader sees (no metadata, capo
// notes, chord definitions, private directives, empty comments or runs of
// empty lines) and annotates each with its chorus flag, the key in effect
// and whether it announces a key change. Static and pure; any thread.

#include <optional>
#include <vector>

#include "features/songs/domain/models/chordpro_document.hpp"
#include "features/songs/domain/models/visible_score_line.hpp"

namespace bramet {

struct VisibleLineOptions {
    bool keepEmptyLines = false;  // else only single empty lines between lyric lines stay
    bool labelChoruses = false;   // a chorus without a heading gets a "c: Chorus" label
    bool showKeyChanges = false;  // {key} lines after the first content line are shown
};

class VisibleScoreLines {
public:
    // `hideTabs` drops tab blocks, fingering lines and headings of tabs only.
    static std::vector<VisibleScoreLine> of(const ChordProDocument& document, bool hideTabs,
                                            VisibleLineOptions options = {});
    // What a reader who hides chords sees: chord-only lines and the headings
    // of chord-only sections dropped, chords stripped from lyric lines.
    static std::vector<VisibleScoreLine> withoutChords(const std::vector<VisibleScoreLine>& lines);
    // Whether tab blocks are hidden for a reader: kept for a fretted
    // instrument with chords shown, and for songs that are mostly tabs.
    static bool hideTabsFor(const ChordProDocument& document, bool fretted, bool chordsShown);
    // A comment or plain line that states a capo ("{c: Capo 3}", "Capo: III").
    static bool isCapoLine(const ChordProLine& line);
    // A comment directive ({c}, {ci}, {cb} and their long names), not in a tab block.
    static bool isCommentLine(const ChordProLine& line);
    // A plain line such as "(Repeat chorus x2)" as one annotation segment.
    static std::optional<ChordProLine> repeatNote(const ChordProLine& line);
    // A chord-only line whose annotation is a fret string ("[Am] x02210").
    static bool isFingeringLine(const ChordProLine& line);
};

}  // namespace bramet
