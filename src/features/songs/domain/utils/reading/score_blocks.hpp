#pragma once

// Cuts a song's visible lines into blocks that stay together when the song
// is set in two columns, and chooses where the second column starts. Pure
// computations over numbers the caller measures; any thread.

#include <vector>

#include "features/songs/domain/models/visible_score_line.hpp"

namespace bramet {

// Visible lines [start, end).
struct ScoreBlock {
    int start = 0;
    int end = 0;

    bool operator==(const ScoreBlock&) const = default;
};

// A blank line closes the block it ends; headings and other directives
// (not dividers) open a block; entering or leaving a chorus splits.
std::vector<ScoreBlock> scoreBlocks(const std::vector<VisibleScoreLine>& lines);

struct ColumnSplit {
    double height = 0;  // of the taller column
    int index = 0;      // first block of the right column

    bool operator==(const ColumnSplit&) const = default;
};

// Heights of the same blocks laid out at the left and at the right column's
// width (equal lengths). Near-equal heights (within half a unit) count as
// equal, and then the later split with the left column no shorter wins.
ColumnSplit bestSplit(const std::vector<double>& leftHeights, const std::vector<double>& rightHeights);

}  // namespace bramet
