#pragma once

// The plus disc of an unticked row, drawn once and then copied: a long list
// paints a dozen of them every frame, and stroking a ring costs far more
// than copying its pixels. A picture is kept for each place of the disc
// within a pixel and each pair of theme colours, so the copy is the disc
// paintSelectionDisc draws there. Ticked discs (numbers, checks) are drawn
// as they are. Main thread only.

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace Gtk {
class Widget;
}  // namespace Gtk

namespace bramet {

class SelectionDiscCache {
public:
    explicit SelectionDiscCache(std::size_t capacity = 16) : _capacity(capacity) {}

    // As paintSelectionDisc(cr, styleSource, cx, cy, radius, position, showNumber).
    void paint(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& styleSource, double cx, double cy, double radius,
               std::optional<std::size_t> position, bool showNumber);
    std::size_t pictures() const { return _pictures.size(); }

private:
    struct Picture {
        double radius = 0;
        double scale = 0;
        double phaseX = 0;
        double phaseY = 0;
        unsigned long fill = 0;
        unsigned long ring = 0;
        int antialias = 0;
        Cairo::RefPtr<Cairo::ImageSurface> pixels;
    };

    std::size_t _capacity;
    std::vector<Picture> _pictures;
};

}  // namespace bramet
