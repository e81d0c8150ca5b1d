#pragma once

// Lays out a song's visible lines into a display list: one column, or two
// balanced columns of whole blocks. Chord rulers and repeat notes around tab
// blocks are drawn with their tab block. Every line becomes a page block
// (its top and height, for page turns). Pure over the measurer; main thread.

#include <functional>
#include <vector>

#include "features/songs/domain/models/visible_score_line.hpp"
#include "features/viewer/presentation/layout/display_list.hpp"
#include "features/viewer/presentation/layout/line_context.hpp"

namespace bramet {

struct SheetComposition;

struct SheetLayoutInput {
    const std::vector<VisibleScoreLine>* lines = nullptr;
    const ViewerSettings* settings = nullptr;
    int columns = 1;  // two only take effect from `twoColumnMinLines` lines
    double gap = 24;  // between two columns
    int twoColumnMinLines = 4;
    // The sheet's derived values: per-line degree keys, key-change dividers
    // and proposal banners. None: lines only.
    const SheetComposition* composition = nullptr;
    // The height of a proposal banner at a width (the banner is a widget).
    std::function<double(double width)> bannerHeight;
};

// The divider drawn for a key-change line (8 above and below).
LayoutBox keyChangeDivider(const std::string& text, double width, LineContext& ctx);

DisplayList layoutSheet(const SheetLayoutInput& input, double width, LineContext& ctx);

}  // namespace bramet
