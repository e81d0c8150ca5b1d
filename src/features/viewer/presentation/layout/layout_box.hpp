#pragma once

// A laid-out piece of the sheet: its size and its primitives and chord hit
// regions relative to its own top left. Pieces are placed into their parent
// by copying with an offset. Plain value; any thread.

#include <vector>

#include "features/viewer/presentation/layout/display_list.hpp"

namespace bramet {

struct LayoutBox {
    double width = 0;
    double height = 0;
    std::vector<Primitive> items;
    std::vector<ChordHit> hits;
    bool tabStaves = false;  // holds drawn tablature

    void place(const LayoutBox& child, double x, double y);
    // The same, taking the child's pieces instead of copying them (a wide
    // tab block holds hundreds of thousands).
    void place(LayoutBox&& child, double x, double y);
    void add(Primitive p) { items.push_back(std::move(p)); }
};

// The whole box shrunk (or grown) by `factor` about its top left.
LayoutBox scaledBox(const LayoutBox& box, double factor);

enum class RunAlign { start, center, end };

// Flutter-style wrapping row: children left to right, a new run when the next
// child does not fit `maxWidth` (a child wider than that stands alone), runs
// top to bottom; children aligned in their run by `align`. The result is as
// wide as its widest run.
LayoutBox wrapRow(const std::vector<LayoutBox>& children, double maxWidth, double spacing, double runSpacing,
                  RunAlign align);

// Children stacked top to bottom, flush left.
LayoutBox column(const std::vector<LayoutBox>& children, double gap = 0);
LayoutBox column(std::vector<LayoutBox>&& children, double gap = 0);

// Empty space.
inline LayoutBox spacer(double width, double height) { return LayoutBox{width, height, {}, {}}; }

// The box with padding around it.
LayoutBox padded(const LayoutBox& box, double left, double top, double right, double bottom);
LayoutBox padded(LayoutBox&& box, double left, double top, double right, double bottom);

}  // namespace bramet
