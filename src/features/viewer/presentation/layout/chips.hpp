#pragma once

// The smallest pieces of the sheet: chord and annotation chips, and the
// syllable block that stands a label over its piece of lyric. Pure; main
// thread only (through the measurer).

#include <string>

#include "features/songs/domain/models/chordpro_document.hpp"
#include "features/viewer/presentation/layout/layout_box.hpp"
#include "features/viewer/presentation/layout/line_context.hpp"

namespace bramet {

// Whether a lyric text starts or ends with a blank (white space): where a
// word of the line ends.
bool startsWithBlank(const std::string& text);
bool endsWithBlank(const std::string& text);

// `chord` is the written chord (for the hit region), `shown` its display name.
LayoutBox chordChip(const std::string& chord, const std::string& shown, double fontSize, bool compact,
                    LineContext& ctx);
LayoutBox annotationChip(const std::string& text, double fontSize, bool compact, LineContext& ctx);

// A label (chord wins over annotation; annotation when chords are hidden)
// over the segment's text, with the dash that joins the pieces of a word a
// wide chord has pulled apart.
LayoutBox syllableBlock(const ChordProSegment& segment, const ViewerSettings& settings, bool endsWord,
                        LineContext& ctx);

}  // namespace bramet
