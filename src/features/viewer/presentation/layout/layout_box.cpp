/*
 * Composes laid-out boxes into larger ones by stacking, wrapping, padding and scaling them. The
 * stacking, wrapping and padding functions go through LayoutBox::place, which shifts a child's
 * primitives and hit regions into the parent's coordinates and carries the tablature flag upwards.
 * Place leaves the parent's width and height alone, so each function works out the size itself.
 * The overloads taking rvalues move the pieces instead of copying them and leave the children
 * without any.
 */
#include "features/viewer/presentation/layout/layout_box.hpp"

#include <algorithm>
#include <iterator>

namespace bramet {

namespace {

// Room for `extra` more, at least doubling: a reserve of exactly what the next
// child needs would move every piece placed so far on each placement, and a
// line of thousands of chords would take seconds to lay out.
template <typename T>
void reserveMore(std::vector<T>& v, std::size_t extra) {
    // A full vector of 100 that needs 3 more grows to 200, while one that needs 150 more grows to
    // 250 at once.
    const std::size_t needed = v.size() + extra;
    if (needed > v.capacity()) v.reserve(std::max(needed, 2 * v.capacity()));
}

// Sizes the box once for all the children it is about to take.
void reserveForAll(LayoutBox& box, const std::vector<LayoutBox>& children) {
    // These are exact totals, so the later calls to place find enough capacity and reserveMore
    // does nothing.
    std::size_t items = box.items.size();
    std::size_t hits = box.hits.size();
    for (const auto& c : children) {
        items += c.items.size();
        hits += c.hits.size();
    }
    box.items.reserve(items);
    box.hits.reserve(hits);
}

}  // namespace

void LayoutBox::place(const LayoutBox& child, double x, double y) {
    tabStaves = tabStaves || child.tabStaves;
    reserveMore(items, child.items.size());
    reserveMore(hits, child.hits.size());
    for (const auto& p : child.items) items.push_back(translated(p, x, y));
    for (auto h : child.hits) {
        h.rect.x += x;
        h.rect.y += y;
        hits.push_back(std::move(h));
    }
}

void LayoutBox::place(LayoutBox&& child, double x, double y) {
    tabStaves = tabStaves || child.tabStaves;
    // At offset zero the pieces already have the right coordinates, so the pass over them is
    // skipped.
    if (x != 0 || y != 0) {
        for (auto& p : child.items) translate(p, x, y);
        for (auto& h : child.hits) {
            h.rect.x += x;
            h.rect.y += y;
        }
    }
    // Into an empty box the child's vectors come whole.
    if (items.empty()) {
        items = std::move(child.items);
    } else {
        reserveMore(items, child.items.size());
        std::move(child.items.begin(), child.items.end(), std::back_inserter(items));
    }
    if (hits.empty()) {
        hits = std::move(child.hits);
    } else {
        reserveMore(hits, child.hits.size());
        std::move(child.hits.begin(), child.hits.end(), std::back_inserter(hits));
    }
    // Moving elements one by one leaves hollow ones behind in the child, so both vectors are
    // emptied. The child's width and height are not touched.
    child.items.clear();
    child.hits.clear();
}

namespace {

Primitive scaledPrim(const Primitive& p, double f) {
    // The visitor takes its primitive by value, so it scales a copy and the source box stays as it
    // was.
    return std::visit(
        [f](auto prim) -> Primitive {
            using T = decltype(prim);
            if constexpr (std::is_same_v<T, RectPrim>) {
                prim.rect = {prim.rect.x * f, prim.rect.y * f, prim.rect.width * f, prim.rect.height * f};
                prim.corners = {prim.corners.topLeft * f, prim.corners.topRight * f, prim.corners.bottomRight * f,
                                prim.corners.bottomLeft * f};
                prim.strokeWidth *= f;
            } else if constexpr (std::is_same_v<T, LinePrim>) {
                prim.x1 *= f;
                prim.x2 *= f;
                prim.y1 *= f;
                prim.y2 *= f;
                prim.width *= f;
            } else if constexpr (std::is_same_v<T, CirclePrim>) {
                prim.cx *= f;
                prim.cy *= f;
                prim.radius *= f;
                prim.strokeWidth *= f;
            } else if constexpr (std::is_same_v<T, PathPrim>) {
                for (auto& [x, y] : prim.points) {
                    x *= f;
                    y *= f;
                }
                if (prim.control) *prim.control = {prim.control->first * f, prim.control->second * f};
                prim.width *= f;
            } else {
                prim.x *= f;
                prim.y *= f;
                // The line height is a multiple of the font size, so it follows the new size and
                // must not be scaled as well.
                prim.style.size *= f;
                prim.style.letterSpacing *= f;
            }
            return prim;
        },
        p);
}

}  // namespace

LayoutBox scaledBox(const LayoutBox& box, double factor) {
    // At a factor of 0.5 a box of 200 by 40 becomes 100 by 20, and a hit region at (60, 10) moves
    // to (30, 5), so taps still match the drawn labels.
    LayoutBox out{box.width * factor, box.height * factor, {}, {}, box.tabStaves};
    for (const auto& p : box.items) out.items.push_back(scaledPrim(p, factor));
    for (auto h : box.hits) {
        h.rect = {h.rect.x * factor, h.rect.y * factor, h.rect.width * factor, h.rect.height * factor};
        out.hits.push_back(std::move(h));
    }
    return out;
}

LayoutBox wrapRow(const std::vector<LayoutBox>& children, double maxWidth, double spacing, double runSpacing,
                  RunAlign align) {
    struct Run {
        std::vector<std::size_t> members;
        double width = 0;
        double height = 0;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const auto& c = children[i];
        // With a maxWidth of 100 and a spacing of 10, children 60 and 30 wide fill the first run
        // exactly, and a third of 20 would need 130 and starts a new one. The small tolerance
        // keeps rounding in the summed widths from breaking a run that just fits.
        if (runs.empty() ||
            (!runs.back().members.empty() && runs.back().width + spacing + c.width > maxWidth + 1e-9)) {
            runs.emplace_back();
        }
        auto& run = runs.back();
        if (!run.members.empty()) run.width += spacing;
        run.width += c.width;
        run.height = std::max(run.height, c.height);
        run.members.push_back(i);
    }
    LayoutBox out;
    reserveForAll(out, children);
    double y = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (r > 0) y += runSpacing;
        const auto& run = runs[r];
        double x = 0;
        for (auto i : run.members) {
            const auto& c = children[i];
            // In a run 20 high, a child 14 high is lowered by 0 for start, 3 for center and 6 for
            // end. The offset is never negative because the run is as high as its tallest child.
            double dy = align == RunAlign::start ? 0
                        : align == RunAlign::end ? run.height - c.height
                                                 : (run.height - c.height) / 2;
            out.place(c, x, y + dy);
            x += c.width + spacing;
        }
        // The run's own width is used because x has also advanced by the spacing after the last
        // child.
        out.width = std::max(out.width, run.width);
        y += run.height;
    }
    out.height = y;
    return out;
}

LayoutBox column(const std::vector<LayoutBox>& children, double gap) {
    LayoutBox out;
    reserveForAll(out, children);
    double y = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        // The gap goes between children only, but a child of zero height still gets one: heights
        // 10, 0 and 10 with a gap of 5 give 30.
        if (i > 0) y += gap;
        out.place(children[i], 0, y);
        out.width = std::max(out.width, children[i].width);
        y += children[i].height;
    }
    out.height = y;
    return out;
}

LayoutBox column(std::vector<LayoutBox>&& children, double gap) {
    LayoutBox out;
    // The first child's vectors, grown once, take every other child's pieces.
    if (!children.empty()) {
        // The room is reserved in the first child and not in the result, because place replaces
        // the vectors of an empty box with the child's and would throw away a reserve made there.
        std::size_t items = 0;
        std::size_t hits = 0;
        for (const auto& c : children) {
            items += c.items.size();
            hits += c.hits.size();
        }
        children.front().items.reserve(items);
        children.front().hits.reserve(hits);
    }
    double y = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i > 0) y += gap;
        const double height = children[i].height;
        out.width = std::max(out.width, children[i].width);
        out.place(std::move(children[i]), 0, y);
        y += height;
    }
    out.height = y;
    return out;
}

LayoutBox padded(const LayoutBox& box, double left, double top, double right, double bottom) {
    // The flag can start as false because place takes it over from the box. A box 100 wide with 8
    // on the left and 4 on the right becomes 112 wide.
    LayoutBox out{box.width + left + right, box.height + top + bottom, {}, {}, false};
    out.place(box, left, top);
    return out;
}

LayoutBox padded(LayoutBox&& box, double left, double top, double right, double bottom) {
    LayoutBox out{box.width + left + right, box.height + top + bottom, {}, {}, false};
    out.place(std::move(box), left, top);
    return out;
}

}  // namespace bramet
