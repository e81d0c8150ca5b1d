#include "features/viewer/presentation/interactive/page_turn_blocks.hpp"

#include <algorithm>

#include "features/viewer/presentation/layout/display_list.hpp"

namespace bramet {

std::vector<PageTurnBlock> collectPageBlocks(const DisplayList& list, double topInset) {
    std::vector<PageTurnBlock> blocks;
    blocks.reserve(list.pageBlocks().size());
    for (const auto& b : list.pageBlocks()) {
        blocks.push_back({.bottom = topInset + b.top + b.height, .keepWithNext = b.keepWithNext, .top = topInset + b.top});
    }
    // Sorted by their top across columns, whatever was appended after the list was finished.
    std::sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) { return a.top < b.top; });
    return blocks;
}

}  // namespace bramet
