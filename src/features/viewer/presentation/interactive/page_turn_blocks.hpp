#pragma once

// The lines of a laid-out sheet as a page turn sees them: each block's top
// and bottom as scroll offsets (the sheet starts `topInset` below the top of
// the canvas), in the order of the sheet. Pure, any thread.

#include <vector>

#include "features/songs/domain/utils/reading/page_turn_geometry.hpp"

namespace bramet {

class DisplayList;

std::vector<PageTurnBlock> collectPageBlocks(const DisplayList& list, double topInset);

}  // namespace bramet
