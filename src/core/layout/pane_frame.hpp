#pragma once

// Where each layer of the wide form's motions lies on one frame: the two-pane
// moves (a pane widening over the list and back, the list column exchanged
// when live mode starts or ends) and the tab slide. Pure: no GTK, so the
// frame tables are tested and measured without a window.

#include <optional>

namespace bramet {

enum class PaneMove { expand, collapse, shiftForward, shiftBack };

// The list column's width for a layout `width` logical pixels wide: 400,
// 420 from 1000.
int listColumnWidth(double width);

struct PaneFrameInput {
    double width = 0;
    double height = 0;
    bool expanded = false;
    std::optional<PaneMove> move{};
    // The move animation's linear value, 0 to 1 (1 when no move runs).
    double value = 1;
    // The tab slide, in list widths.
    double slide = 0;
    // The pane's width when the move started (its picture's width).
    double oldRightWidth = 0;
};

// A picture of the old content, drawn full height, stretched to its box.
struct PanePicture {
    double x = 0;
    double width = 0;
    double opacity = 1;
};

struct PaneFrame {
    double listWidth = 0;   // L
    double column = 0;      // c = L + 1
    double paneLeft = 0;    // where the pane's content is laid out
    double paneWidth = 0;   // P
    double listOffset = 0;  // moves the list right
    double listScale = 1;   // around the list's centre
    double listOpacity = 1;
    bool listHidden = false;  // not painted, not reachable, not animated
    double scrimAlpha = 0;
    double dividerOpacity = 1;
    double boxLeft = 0;        // d: the pane box spans [d, width]
    double contentOffset = 0;  // the pane's content inside its box
    bool shadow = false;
    std::optional<PanePicture> oldLeft{};
    std::optional<PanePicture> oldRight{};
    // shiftBack draws the pictures over the pane box; the others under it.
    bool picturesOverPane = false;
    // expand and collapse: the old pane fading into the new, at the box's left.
    std::optional<PanePicture> paneFade{};
};

PaneFrame paneFrame(const PaneFrameInput& in);

// The wide tab slide: the new tab's list column starts one list width to
// the right (direction +1, towards the setlists) or left and slides into place.
double tabSlide(int direction, double value);

// The picture of the old tab during a wide tab switch: its list column
// slides out by `listShift` (clipped to [0, L]) while its pane part stays in
// place and fades.
struct TabOverlayFrame {
    double listWidth = 0;
    double listShift = 0;
    double paneOpacity = 1;
};
TabOverlayFrame tabOverlayFrame(double width, int direction, double value);

}  // namespace bramet
