/*
 * Places PDF pages in one vertical run, either close together or one per screen-sized slot, and
 * finds where a paged view should come to rest. The layout records each page's rectangle and scale
 * at the same index. Settling takes that layout and the current offset, and centres the page under
 * the middle of the view.
 */
#include "features/scores/presentation/viewer/interactive/pdf_layout.hpp"

#include <algorithm>
#include <cmath>

namespace bramet {

PdfLayout layoutPdfPages(const std::vector<std::pair<double, double>>& pageSizes, PdfLayoutMode mode,
                         double viewWidth, double viewHeight, double zoom) {
    PdfLayout layout;
    // The floor of 1 keeps the scale positive when the view is smaller than its margins.
    const double availableW = std::max(1.0, viewWidth - 2 * kPdfPageGap);
    const double availableH = std::max(1.0, viewHeight - 2 * kPdfPageGap);
    double y = kPdfPageGap;
    for (std::size_t i = 0; i < pageSizes.size(); ++i) {
        const auto [pw, ph] = pageSizes[i];
        double scale;
        if (mode == PdfLayoutMode::continuous) {
            // Fits the width but does not enlarge before zoom: a page 600 wide in 300 gets 0.5,
            // one 200 wide stays at 1.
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
            // One screen per page; a zoomed page taller than the screen gets a longer slot.
            const double slot = std::max(viewHeight, h + 2 * kPdfPageGap);
            // On entry y lies one gap below the slot's top, so that gap comes off here and goes
            // back on for the next slot.
            const double slotTop = y - kPdfPageGap;
            rect.top = slotTop + std::max(kPdfPageGap, (slot - h) / 2);
            y = slotTop + slot + kPdfPageGap;
        }
        layout.width = std::max(layout.width, w + 2 * kPdfPageGap);
        layout.pages.push_back(rect);
        layout.scales.push_back(scale);
    }
    layout.height = pageSizes.empty() ? 0 : y - (mode == PdfLayoutMode::paged ? kPdfPageGap : 0);
    return layout;
}

double pagedSettleOffset(const PdfLayout& layout, double offset, double viewHeight) {
    if (layout.pages.empty()) return offset;
    const PagePoint centre{layout.width / 2, offset + viewHeight / 2};
    // A negative result from pageAt falls back to the first page.
    const auto& page = layout.pages[std::max(0, pageAt(layout.pages, centre))];
    // A page taller than the screen keeps the place the reader panned to.
    if (page.height > viewHeight) return offset;
    // A page at top 1000, 600 high, in a view of 800 settles at 1000 + 300 - 400 = 900.
    return page.top + page.height / 2 - viewHeight / 2;
}

}  // namespace bramet
