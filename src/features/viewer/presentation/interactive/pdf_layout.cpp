/*
 * Turns page sizes in points into rectangles, scales and a scroll extent, and finds the offset
 * where a paged view comes to rest. One pass carries y down the stack of pages. pagedSettleOffset
 * inverts the centring done in that pass, so the two formulas must change together.
 */
#include "features/viewer/presentation/interactive/pdf_layout.hpp"

#include <algorithm>
#include <cmath>

namespace bramet {

PdfLayout layoutPdfPages(const std::vector<std::pair<double, double>>& pageSizes, PdfLayoutMode mode,
                         double viewWidth, double viewHeight, double zoom, double top, double bottom) {
    PdfLayout layout;
    layout.top = std::max(kPdfPageGap, top);
    layout.bottom = std::max(kPdfPageGap, bottom);
    // The floor of 1 keeps the scales positive when the margins use up the view.
    const double availableW = std::max(1.0, viewWidth - 2 * kPdfPageGap);
    const double availableH = std::max(1.0, viewHeight - layout.top - layout.bottom);
    double y = mode == PdfLayoutMode::continuous ? layout.top : kPdfPageGap;
    for (std::size_t i = 0; i < pageSizes.size(); ++i) {
        const auto [pw, ph] = pageSizes[i];
        double scale;
        if (mode == PdfLayoutMode::continuous) {
            // Fitting comes before the zoom: with 300 px available, a 600 pt page gets 0.5 at zoom
            // 1 and 1.0 at zoom 2.
            scale = std::min(1.0, availableW / pw) * zoom;
        } else {
            scale = std::min(availableW / pw, availableH / ph) * zoom;
        }
        const double w = pw * scale, h = ph * scale;
        PageRect rect;
        rect.width = w;
        rect.height = h;
        rect.left = std::max(kPdfPageGap, (viewWidth - w) / 2);
        if (mode == PdfLayoutMode::continuous) {
            rect.top = y;
            y += h + kPdfPageGap;
        } else {
            // One screen per page, the page in the middle of its free room; a
            // zoomed page taller than the screen gets a longer slot.
            const double slot = std::max(viewHeight, h + layout.top + layout.bottom);
            // y runs one gap ahead of the slot, so in an 800 px view unzoomed slots start at 0,
            // 800 and 1600.
            const double slotTop = y - kPdfPageGap;
            rect.top = slotTop + layout.top + std::max(0.0, (slot - layout.top - layout.bottom - h) / 2);
            y = slotTop + slot + kPdfPageGap;
        }
        layout.width = std::max(layout.width, w + 2 * kPdfPageGap);
        layout.pages.push_back(rect);
        layout.scales.push_back(scale);
    }
    if (!pageSizes.empty()) {
        layout.height = mode == PdfLayoutMode::paged ? y - kPdfPageGap : y - kPdfPageGap + layout.bottom;
    }
    return layout;
}

double pagedSettleOffset(const PdfLayout& layout, double offset, double viewHeight) {
    if (layout.pages.empty()) return offset;
    const PagePoint centre{layout.width / 2, offset + viewHeight / 2};
    const auto& page = layout.pages[std::max(0, pageAt(layout.pages, centre))];
    // A page taller than the screen keeps the place the reader panned to.
    if (page.height > viewHeight) return offset;
    // A 700 px second page in an 800 px view with 8 px edges has its top at 850 and its centre at
    // 1200; less 400, it settles at 800.
    return page.top + page.height / 2 - (layout.top + (viewHeight - layout.top - layout.bottom) / 2);
}

}  // namespace bramet
