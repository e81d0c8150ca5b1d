#pragma once

// Pictures of widgets for the motions GtkStack cannot do (scaling, moving
// two columns, fading a part): a picture is drawn once at device scale, then
// a SnapshotLayer above the live widgets paints it moved by an Animator.
// The picture is released when the motion ends, when the next starts and
// with the layer. Main thread only.

#include <functional>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>

namespace bramet {

// The widget as it looks now, at `scale` pixels per logical pixel (0: the
// widget's own scale); null when it cannot be drawn (not realized, no size).
Cairo::RefPtr<Cairo::ImageSurface> takePicture(Gtk::Widget& widget, int scale = 0);

class SnapshotLayer : public Gtk::DrawingArea {
public:
    // Paints the picture into the layer's area (width x height, logical px).
    using Painter = std::function<void(const Cairo::RefPtr<Cairo::Context>&,
                                       const Cairo::RefPtr<Cairo::ImageSurface>& picture, int width, int height)>;

    SnapshotLayer();

    // Shows `picture` through `painter` (replacing and releasing any earlier one).
    void show(Cairo::RefPtr<Cairo::ImageSurface> picture, Painter painter);
    void release();
    bool hasPicture() const { return static_cast<bool>(_picture); }

    // Draws the picture at the origin, moved by (dx, dy), at `opacity`.
    static void paintMoved(const Cairo::RefPtr<Cairo::Context>& cr, const Cairo::RefPtr<Cairo::ImageSurface>& picture,
                           double dx, double dy, double opacity);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    Cairo::RefPtr<Cairo::ImageSurface> _picture;
    Painter _painter;
};

}  // namespace bramet
