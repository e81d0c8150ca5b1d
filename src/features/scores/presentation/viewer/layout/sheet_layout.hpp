#pragma once

// Lays out a song's visible lines into a display list: one column, or two
// balanced columns of whole blocks. Chord rulers and repeat notes around tab
// blocks are drawn with their tab block. Every line becomes a page block
// (its top and height, for page turns). Pure over the measurer; main thread.

#include <vector>

#include "features/scores/domain/models/visible_score_line.hpp"
#include "features/scores/presentation/viewer/layout/display_list.hpp"
#include "features/scores/presentation/viewer/layout/line_context.hpp"

namespace bramet {

struct SheetLayoutInput {
    const std::vector<VisibleScoreLine>* lines = nullptr;
    const ViewerSettings* settings = nullptr;
    int columns = 1;  // two only take effect with more than 3 lines
    double gap = 24;  // between two columns
};

DisplayList layoutSheet(const SheetLayoutInput& input, double width, LineContext& ctx);

}  // namespace bramet
