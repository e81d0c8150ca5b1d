#pragma once

// Where a page turn lands: on the text sheet at a whole line (headings stay
// with what follows them), on a continuous PDF by 85 % of the view, on a
// paged PDF down a tall page and then to the next page. Offsets and points
// are in the content's own units (logical px of the sheet, document units of
// the PDF layout). Pure, any thread.

#include <limits>
#include <optional>
#include <vector>

namespace bramet {

// One line (or heading) of the sheet as the turn sees it: `top` is the
// scroll offset that shows the block's top edge at the top of the view.
struct PageTurnBlock {
    double bottom = 0;
    bool keepWithNext = false;
    double top = 0;
    bool operator==(const PageTurnBlock&) const = default;
};

// The break of a forward turn (the first line cut by, or below, the visible
// bottom `edge`), or of a back turn (the bottom of the line cut by the
// current top); none when it would not move past `current`.
std::optional<double> snapPageTarget(const std::vector<PageTurnBlock>& blocks, bool forward, double edge, double current);

// `offset` moved down below every block it cuts, unless that would no
// longer be above `current`.
double wholeLineTop(const std::vector<PageTurnBlock>& blocks, double offset, double current);

struct TextPageView {
    double viewportHeight = 0;
    double minOffset = 0;
    double maxOffset = 0;
    // What a pinned band covers at the top of the view, at offsets past
    // `pinnedFrom` (where the band leaves its place and pins).
    double obstruction = 0;
    double pinnedFrom = -std::numeric_limits<double>::infinity();
    // The same once the turn has moved the view, where they differ from now
    // (the band stays under the host's bars, which the turn's own scroll may
    // hide or bring back); unset: as now.
    std::optional<double> obstructionAfter;
    std::optional<double> pinnedFromAfter;
};

// The new offset of a text turn from `current`, keeping `reserve` free at the
// bottom: forward, the first line not wholly readable now comes right under
// the pinned band as it stands after the turn (or at the top); back, the line cut by the readable top
// ends at the readable bottom. Without blocks (or no break), 85 % of the
// free height.
double textPageTarget(const TextPageView& view, const std::vector<PageTurnBlock>& blocks, bool forward, double reserve,
                      double current);

struct PagePoint {
    double x = 0;
    double y = 0;
    bool operator==(const PagePoint&) const = default;
};

struct PageRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
    bool operator==(const PageRect&) const = default;
};

// The page holding `p`, else the nearest one (the earlier on ties); -1 without pages.
int pageAt(const std::vector<PageRect>& pages, PagePoint p);

// The new centre of a paged turn, or none at the first or last page.
std::optional<PagePoint> pagedPdfTurnTarget(PagePoint p, bool forward, const std::vector<PageRect>& pages,
                                            double viewWidth, double viewHeight);

// The new vertical centre of a continuous PDF turn by 85 % of the view, kept
// within the document; none when it moves less than 1 unit.
std::optional<double> continuousPdfTurnTarget(double currentCentre, bool forward, double viewHeight,
                                              double documentHeight);

}  // namespace bramet
