#pragma once

// ProgressRing: the app's busy indicator, a circular arc in the theme's
// primary colour that turns while its sheet, page or list loads. It is a
// spinner to GTK (same CSS node, accessible role and start/stop), but it
// draws its arc itself: the stock spinner paints a themed SVG icon, and
// loading it costs the first frame the SVG renderer. The theme's spinner
// animation keeps the frames coming; with animations off the arc stands
// still. Main thread only.

#include <gtkmm/spinner.h>

namespace bramet {

// Where the turning arc stands `seconds` after the ring started: its start
// angle and its sweep, in radians, clockwise from three o'clock. The sweep
// grows and shrinks between a short tail and three quarters of the circle.
struct RingArc {
    double start = 0;
    double sweep = 0;
};
RingArc progressRingArc(double seconds);

class ProgressRing : public Gtk::Spinner {
public:
    ProgressRing();

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace bramet
