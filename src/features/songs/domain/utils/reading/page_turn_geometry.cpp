/*
 * Computes where a page turn should land, for flowing text and for PDF pages. For text,
 * textPageTarget starts from a move of 85% of the readable height and replaces it with a line
 * boundary from snapPageTarget when that still moves the view the right way. The PDF functions
 * work with the centre of the view instead of its top, and return none when there is nowhere left
 * to turn.
 */
#include "features/songs/domain/utils/reading/page_turn_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bramet {

namespace {
// Edges closer than this count as touching, so rounding in the layout does not make a line look
// cut.
constexpr double kTolerance = 0.5;
}  // namespace

// Forward, finds the top of the block that should start the next screen; backward, the bottom of
// the block that should end the previous one. Here `edge` is the readable bottom and `current` the
// readable top.
std::optional<double> snapPageTarget(const std::vector<PageTurnBlock>& blocks, bool forward, double edge,
                                     double current) {
    if (forward) {
        std::optional<double> cut;
        for (const auto& b : blocks) {
            // Of several blocks crossing the edge, the highest top wins, so none of them is split.
            // With the edge at 800, a block from 780 to 820 gives a break at 780.
            if (b.top < edge - kTolerance && b.bottom > edge + kTolerance) cut = std::min(cut.value_or(b.top), b.top);
        }
        if (!cut) {
            for (const auto& b : blocks) {
                // No block is cut, so the break is the nearest block top at or below the edge.
                if (b.top >= edge - kTolerance) cut = std::min(cut.value_or(b.top), b.top);
            }
        }
        if (!cut) return std::nullopt;
        double brk = *cut;
        // A heading that would end the screen goes to the next one with its lines.
        for (;;) {
            const PageTurnBlock* last = nullptr;
            for (const auto& b : blocks) {
                if (b.bottom <= brk + kTolerance && (!last || b.bottom > last->bottom)) last = &b;
            }
            // Repeats for stacked headings, but stops at one that begins at the readable top,
            // since breaking there would not advance.
            if (!last || !last->keepWithNext || !(last->top > current + kTolerance)) break;
            brk = last->top;
        }
        if (brk > current + kTolerance) return brk;
        return std::nullopt;
    }
    std::optional<double> cut;
    for (const auto& b : blocks) {
        // A block cut by the readable top has to be shown whole on the previous screen; without
        // one, the nearest block end above is used.
        if (b.top < current - kTolerance && b.bottom > current + kTolerance) {
            cut = std::max(cut.value_or(b.bottom), b.bottom);
        }
    }
    if (!cut) {
        for (const auto& b : blocks) {
            if (b.bottom <= current + kTolerance) cut = std::max(cut.value_or(b.bottom), b.bottom);
        }
    }
    // A cut at or past the readable bottom means the block fills the screen; none lets the caller
    // fall back to its plain step.
    if (cut && *cut < edge - kTolerance) return cut;
    return std::nullopt;
}

// Moves an offset that falls inside a block down to that block's end, unless this would use up the
// whole backward move.
double wholeLineTop(const std::vector<PageTurnBlock>& blocks, double offset, double current) {
    double result = offset;
    for (const auto& b : blocks) {
        if (b.top < offset - kTolerance && b.bottom > offset + kTolerance) result = std::max(result, b.bottom);
    }
    return result < current - kTolerance ? result : offset;
}

double textPageTarget(const TextPageView& view, const std::vector<PageTurnBlock>& blocks, bool forward, double reserve,
                      double current) {
    const double h = std::max(0.0, view.viewportHeight);
    // The reserve may take at most half the view, so some readable height remains.
    const double r = std::clamp(reserve, 0.0, h / 2);
    // The band hides text only once the view has scrolled past the point where it is pinned.
    const auto cover = [&](double offset) { return offset > view.pinnedFrom + kTolerance ? view.obstruction : 0.0; };
    // Where the band will stand once the view has moved.
    const double obstructionAfter = view.obstructionAfter.value_or(view.obstruction);
    const double pinnedFromAfter = view.pinnedFromAfter.value_or(view.pinnedFrom);
    const auto coverAfter = [&](double offset) { return offset > pinnedFromAfter + kTolerance ? obstructionAfter : 0.0; };
    // What can be read now: from under the band to above the reserve.
    const double top = current + cover(current);
    const double bottom = current + h - r;
    double target = current + (forward ? 0.85 : -0.85) * std::max(0.0, bottom - top);
    std::optional<double> snapped;
    if (!blocks.empty()) snapped = snapPageTarget(blocks, forward, bottom, top);
    if (snapped && forward) {
        // The break goes right under the band, where the band will then be pinned.
        double t = *snapped - obstructionAfter;
        // Too high for the band to be pinned, so there is nothing to leave room for. With a band
        // of 50 pinned from 100, a break at 120 gives 70 at first; from offset 0 the target
        // becomes 100, and the line shows 20 below the top.
        if (t <= pinnedFromAfter + kTolerance) t = std::min(*snapped, std::max(pinnedFromAfter, current));
        if (t > current + kTolerance) target = t;
    } else if (snapped) {
        // The line cut by the readable top ends at the new readable bottom; the
        // new readable top starts on a whole line.
        const double t = *snapped - (h - r);
        // Blocks are compared with the readable top, so the band is added before the search and
        // taken off again after it. From 1000 with a height of 800 and no band or reserve, a line
        // ending at 1020 gives 220; if another line spans 210 to 230, the target becomes 230.
        const double band = coverAfter(t);
        const double whole = wholeLineTop(blocks, t + band, top) - band;
        if (whole < current - kTolerance) target = whole;
    }
    // The inner maximum keeps the bounds in order when the largest offset is below the smallest.
    return std::clamp(target, view.minOffset, std::max(view.minOffset, view.maxOffset));
}

// Index of the page containing the point, else of the nearest page by squared distance, the
// earlier one on a tie; -1 for an empty list.
int pageAt(const std::vector<PageRect>& pages, PagePoint p) {
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
        const auto& r = pages[i];
        // Right and bottom edges are excluded, so a point on the border of two touching pages
        // belongs to just one.
        if (p.x >= r.left && p.x < r.right() && p.y >= r.top && p.y < r.bottom()) return i;
        const double dx = p.x < r.left ? r.left - p.x : (p.x > r.right() ? p.x - r.right() : 0);
        const double dy = p.y < r.top ? r.top - p.y : (p.y > r.bottom() ? p.y - r.bottom() : 0);
        const double d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

std::optional<PagePoint> pagedPdfTurnTarget(PagePoint p, bool forward, const std::vector<PageRect>& pages,
                                            double viewWidth, double viewHeight) {
    // Must precede pageAt, whose -1 for an empty list would be used as an index.
    if (pages.empty()) return std::nullopt;
    const int i = pageAt(pages, p);
    const auto& page = pages[i];
    // A page taller than the view is read through before turning. With a view of 1000 and a page
    // from 0 to 1800, the centre goes from 500 to 1300, limited by the page's end, and the next
    // turn leaves the page.
    if (page.height > viewHeight + 1) {
        const double step = 0.85 * viewHeight;
        const double half = viewHeight / 2;
        if (forward && p.y + half < page.bottom() - 1) return PagePoint{p.x, std::min(p.y + step, page.bottom() - half)};
        if (!forward && p.y - half > page.top + 1) return PagePoint{p.x, std::max(p.y - step, page.top + half)};
    }
    const int j = forward ? i + 1 : i - 1;
    if (j < 0 || j >= static_cast<int>(pages.size())) return std::nullopt;
    const auto& next = pages[j];
    PagePoint result;
    // On a page wider than the view, the horizontal distance from the page's left edge is carried
    // over, within limits that keep the view on the page.
    if (next.width > viewWidth + 1) {
        const double lo = next.left + viewWidth / 2, hi = next.right() - viewWidth / 2;
        result.x = std::clamp(p.x + (next.left - page.left), lo, std::max(lo, hi));
    } else {
        result.x = next.left + next.width / 2;
    }
    if (next.height <= viewHeight + 1) {
        result.y = next.top + next.height / 2;
    } else {
        // Going forward a tall page opens at its top, going back at its bottom, so reading
        // continues where it should.
        result.y = forward ? next.top + viewHeight / 2 : next.bottom() - viewHeight / 2;
    }
    return result;
}

std::optional<double> continuousPdfTurnTarget(double currentCentre, bool forward, double viewHeight,
                                              double documentHeight) {
    const double half = viewHeight / 2;
    // In a document shorter than the view, both limits become the same centre, so no turn moves it
    // further.
    const double highest = std::max(half, documentHeight - half);
    const double target = std::clamp(currentCentre + (forward ? 0.85 : -0.85) * viewHeight, half, highest);
    // With a view of 1000 and a document of 2500, the centre goes 500, 1350, 2000, and then none
    // at the end.
    if (std::abs(target - currentCentre) < 1) return std::nullopt;
    return target;
}

}  // namespace bramet
