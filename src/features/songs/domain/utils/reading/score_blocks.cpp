/*
 * Two separate steps of a two-column layout. scoreBlocks walks the lines once and decides at each
 * boundary whether to cut; bestSplit tries every cut between blocks, moving one height at a time
 * from the right sum to the left. The caller measures the blocks in between and passes the heights
 * in block order, so the returned index names a block, not a line.
 */
#include "features/songs/domain/utils/reading/score_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/text/text.hpp"

namespace bramet {

std::vector<ScoreBlock> scoreBlocks(const std::vector<VisibleScoreLine>& lines) {
    std::vector<ScoreBlock> blocks;
    if (lines.empty()) return blocks;
    int start = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const ChordProLine& previous = lines[i - 1].line;
        const ChordProLine& line = lines[i].line;
        bool split;
        if (previous.isEmpty()) {
            split = true;
        } else if (line.directive && text::trim(*line.directive) != "divider") {
            split = true;
        } else if (line.isEmpty()) {
            // Tested before the chorus flag, so a blank line stays with the block it ends even
            // where the flag changes on it.
            split = false;
        } else {
            split = lines[i].inChorus != lines[i - 1].inChorus;
        }
        if (split) {
            blocks.push_back({start, static_cast<int>(i)});
            start = static_cast<int>(i);
        }
    }
    blocks.push_back({start, static_cast<int>(lines.size())});
    return blocks;
}

ColumnSplit bestSplit(const std::vector<double>& leftHeights, const std::vector<double>& rightHeights) {
    const std::size_t n = std::min(leftHeights.size(), rightHeights.size());
    if (n < 2) return {n == 1 ? leftHeights[0] : 0.0, static_cast<int>(n)};
    double right = 0;
    for (std::size_t i = 0; i < n; ++i) right += rightHeights[i];
    double left = 0;
    double best = std::numeric_limits<double>::infinity();
    int index = static_cast<int>(n);
    for (std::size_t i = 1; i < n; ++i) {
        left += leftHeights[i - 1];
        right -= rightHeights[i - 1];
        const double taller = std::max(left, right);
        // Heights 4, 2, 4 in both columns give 4 against 6, then 6 against 4: both 6 tall, so the
        // later cut wins with index 2.
        if (taller < best - 0.5 || (std::abs(taller - best) <= 0.5 && left >= right)) {
            index = static_cast<int>(i);
            best = taller;
        }
    }
    return {best, index};
}

}  // namespace bramet
