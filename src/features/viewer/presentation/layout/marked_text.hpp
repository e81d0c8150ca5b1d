#pragma once

// Lyrics with ChordPro's text markup: the pieces of a text in the look its
// marks give them (bold, italic, underline, strikethrough, monospace, a
// bigger or smaller size, raised or lowered), set one after the other in one
// line box. The look is built from the parsed marks as style fields; no
// text of the file ever reaches a markup parser. Pure; main thread only
// (through the measurer).

#include <string>
#include <string_view>
#include <vector>

#include "features/songs/domain/models/chordpro_document.hpp"
#include "features/viewer/presentation/layout/layout_box.hpp"
#include "features/viewer/presentation/layout/text_measurer.hpp"

namespace bramet {

struct MarkedPiece {
    std::string text;
    SheetTextStyle style;
    double rise = 0;  // logical pixels above the line's own baseline (below: negative)
};

// The marks of `marks` that fall in [begin, end), cut to it and counted from
// `begin`.
std::vector<ChordProMark> marksWithin(const std::vector<ChordProMark>& marks, std::size_t begin, std::size_t end);

// `text` cut at the marks' edges; each piece in `base` changed as its mark
// asks. A text without marks is one piece in `base`.
std::vector<MarkedPiece> markedPieces(std::string_view text, const std::vector<ChordProMark>& marks,
                                      const SheetTextStyle& base);

double markedWidth(std::string_view text, const std::vector<ChordProMark>& marks, const SheetTextStyle& base,
                   TextMeasurer& measurer);

// Adds the text at (x, y) (the top of `base`'s line box) piece after piece;
// answers the width it took.
double addMarkedText(LayoutBox& box, double x, double y, std::string_view text, const std::vector<ChordProMark>& marks,
                     const SheetTextStyle& base, Ink ink, bool lyric, TextMeasurer& measurer);

}  // namespace bramet
