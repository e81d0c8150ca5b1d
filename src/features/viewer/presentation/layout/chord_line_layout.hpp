#pragma once

// Lays out one visible line of a ChordPro sheet: lyrics with chords over
// their syllables, chord-only lines with bars and measures, section labels,
// rules, empty lines and tab blocks, with the chorus bar beside chorus lines.
// Pure over the measurer; main thread only.

#include <optional>
#include <string>
#include <vector>

#include "features/songs/domain/models/chordpro_document.hpp"
#include "features/viewer/presentation/layout/layout_box.hpp"
#include "features/viewer/presentation/layout/line_context.hpp"

namespace bramet {

struct ChordLineInput {
    const ChordProLine* line = nullptr;
    const ViewerSettings* settings = nullptr;
    bool inChorus = false;
    // For a tab block: the chord-only line written just above it, and the
    // repeat note just after it; the sheet does not draw those by themselves.
    const ChordProLine* chordRuler = nullptr;
    std::optional<std::string> repeat;
};

LayoutBox layoutChordLine(const ChordLineInput& input, double width, LineContext& ctx);

// A block of a lyric line: the segment it shows and whether it ends its word.
struct SyllablePiece {
    ChordProSegment segment;
    bool endsWord = false;
    bool operator==(const SyllablePiece&) const = default;
};

// The line's segments cut into labelled blocks and grouped into words that
// must not break across rows.
std::vector<std::vector<SyllablePiece>> syllableGroups(const ChordProLine& line, const ViewerSettings& settings,
                                                       LineContext& ctx);

namespace bar_line {
// No chord and an annotation "|" (trimmed).
bool isBar(const ChordProSegment& segment);
// Chord-only marks cut into measures: a bar opens a measure when a chord
// follows it somewhere; an annotation stands alone.
std::vector<std::vector<ChordProSegment>> measures(const std::vector<ChordProSegment>& marks);
}  // namespace bar_line

}  // namespace bramet
