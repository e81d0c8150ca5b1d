/*
 * Renders a widget once into an image surface, then repaints that image on each draw through a
 * painter the caller supplies. show() stores both, on_draw() hands them over with the layer's
 * current size, and release() drops both and hides the layer.
 */
#include "core/layout/snapshot_layer.hpp"

#include <cmath>

#include <gtkmm/container.h>

namespace bramet {

Cairo::RefPtr<Cairo::ImageSurface> takePicture(Gtk::Widget& widget, int scale) {
    // A change just made may have left a layout pending: the picture shows
    // the widget laid out as it is now.
    if (auto* top = dynamic_cast<Gtk::Container*>(widget.get_toplevel()); top && top->get_is_toplevel()) {
        top->check_resize();
    }
    int w = widget.get_allocated_width(), h = widget.get_allocated_height();
    // GTK reports 1 x 1 for a widget not allocated yet, so that size counts as none.
    if (!widget.get_realized() || w <= 1 || h <= 1) return {};
    if (scale <= 0) scale = widget.get_scale_factor();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w * scale, h * scale);
    // Drawing stays in logical pixels: at scale 2 a 300 x 200 widget fills 600 x 400 pixels.
    cairo_surface_set_device_scale(surface->cobj(), scale, scale);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(widget.gobj()), cr->cobj());
    surface->flush();
    return surface;
}

SnapshotLayer::SnapshotLayer() {
    set_name("snapshot_layer");
    // Keeps a parent's show_all() from showing the layer while it has no picture.
    set_no_show_all(true);
}

void SnapshotLayer::show(Cairo::RefPtr<Cairo::ImageSurface> picture, Painter painter) {
    _picture = std::move(picture);
    _painter = std::move(painter);
    if (_picture) {
        Gtk::DrawingArea::show();
        queue_draw();
    } else {
        // A null picture also drops the painter just stored, with whatever it captured.
        release();
    }
}

void SnapshotLayer::release() {
    _picture.clear();
    _painter = nullptr;
    hide();
}

void SnapshotLayer::paintMoved(const Cairo::RefPtr<Cairo::Context>& cr,
                               const Cairo::RefPtr<Cairo::ImageSurface>& picture, double dx, double dy,
                               double opacity) {
    cr->save();
    // At whole pixels: a copy, no resampling of the picture.
    cr->set_source(picture, std::round(dx), std::round(dy));
    cr->paint_with_alpha(opacity);
    cr->restore();
}

bool SnapshotLayer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!_picture || !_painter) return false;
    _painter(cr, _picture, get_allocated_width(), get_allocated_height());
    return true;
}

}  // namespace bramet
