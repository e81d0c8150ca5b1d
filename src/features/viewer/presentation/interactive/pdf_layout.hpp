#pragma once

// Where the pages of a PDF stand in the view's layout (logical px). In
// continuous mode the pages stack down, 8 px apart and from the edges, at
// their natural width (1 pt = 1 px) times the zoom, shrunk to the view's
// width when wider at zoom 1. In paged mode each page fills one screen
// (fitted whole, times the zoom) and the screens follow each other, so a
// turn or a settle lands on a whole page. Pure, any thread.

#include <vector>

#include "features/songs/domain/utils/reading/page_turn_geometry.hpp"

namespace bramet {

enum class PdfLayoutMode { continuous, paged };

struct PdfLayout {
    std::vector<PageRect> pages;
    std::vector<double> scales;  // px per point of each page
    double width = 0;            // of the widest row, margins included
    double height = 0;           // the scroll extent
    // Room kept free above the first page and at the top of each page's
    // screen (the host's floating bars), and under the pages.
    double top = 8, bottom = 8;
};

inline constexpr double kPdfPageGap = 8;

// `top` and `bottom`: the room to keep free at the view's edges (never under the 8 px gap).
PdfLayout layoutPdfPages(const std::vector<std::pair<double, double>>& pageSizes, PdfLayoutMode mode,
                         double viewWidth, double viewHeight, double zoom, double top = kPdfPageGap,
                         double bottom = kPdfPageGap);

// The top of the screen of the page nearest to `offset` (paged mode): the
// page stands in the middle of the room between the layout's top and bottom.
double pagedSettleOffset(const PdfLayout& layout, double offset, double viewHeight);

}  // namespace bramet
