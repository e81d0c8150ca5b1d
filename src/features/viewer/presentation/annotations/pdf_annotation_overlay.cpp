#include "features/viewer/presentation/annotations/pdf_annotation_overlay.hpp"

#include <utility>

#include "features/viewer/presentation/annotations/annotation_strokes_painter.hpp"
#include "features/viewer/presentation/interactive/pdf_view.hpp"

namespace bramet {

PdfAnnotationOverlay::PdfAnnotationOverlay(AnnotationController& controller, PdfView& pdf)
    : _controller(controller), _pdf(pdf) {
    set_name("pdf_annotation_overlay");
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK |
               Gdk::POINTER_MOTION_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::SCROLL_MASK);
    set_can_focus(false);
    _pdf.setPageOverlay([this](const Cairo::RefPtr<Cairo::Context>& cr, int page, const PageRect& shown) {
        paintPage(cr, page, shown);
    });
    _controllerConnection = _controller.signalChanged().connect([this] { _pdf.queue_draw(); });
    _pagesConnection = _pages.signalChanged().connect([this] { queue_draw(); });
    // Another grab took the pointer: the stroke is dropped, as a cancel.
    signal_grab_broken_event().connect([this](GdkEventGrabBroken*) {
        if (auto* layer = std::exchange(_active, nullptr)) layer->pointerUp(kMousePointer, true);
        return false;
    });
}

PdfAnnotationOverlay::~PdfAnnotationOverlay() {
    _controllerConnection.disconnect();
    _pagesConnection.disconnect();
    _pdf.setPageOverlay({});
    _active = nullptr;
    _layers.clear();
}

void PdfAnnotationOverlay::syncLayers() {
    const auto& laidOut = _pdf.layout().pages;
    const int count = static_cast<int>(laidOut.size());
    for (auto it = _layers.begin(); it != _layers.end();) {
        if (it->first >= count && it->second.get() != _active) {
            it = _layers.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = 0; i < count; ++i) {
        auto found = _layers.find(i);
        if (found == _layers.end()) {
            _layers.emplace(i, std::make_unique<PdfPageAnnotationLayer>(_controller, _pages, laidOut[i], i));
        } else if (found->second->rect() != laidOut[i]) {
            found->second->setRect(laidOut[i]);
        }
    }
}

std::pair<double, double> PdfAnnotationOverlay::toDocument(double x, double y) const {
    int px = 0, py = 0;
    const_cast<PdfAnnotationOverlay*>(this)->translate_coordinates(_pdf, 0, 0, px, py);
    return {x + px + _pdf.panX(), y + py + _pdf.offset()};
}

std::pair<double, double> PdfAnnotationOverlay::toWidget(double docX, double docY) const {
    const auto [ox, oy] = toDocument(0, 0);
    return {docX - ox, docY - oy};
}

void PdfAnnotationOverlay::paintPage(const Cairo::RefPtr<Cairo::Context>& cr, int page, const PageRect& shown) {
    syncLayers();
    auto found = _layers.find(page);
    if (found != _layers.end()) found->second->paint(cr->cobj(), shown);
}

bool PdfAnnotationOverlay::on_button_press_event(GdkEventButton* event) {
    if (event->type != GDK_BUTTON_PRESS || event->button != 1 || _active) return true;
    syncLayers();
    const auto [dx, dy] = toDocument(event->x, event->y);
    for (const auto& [page, rect] : _pages.rects()) {
        if (dx < rect.left || dx >= rect.right() || dy < rect.top || dy >= rect.bottom()) continue;
        auto found = _layers.find(page);
        if (found == _layers.end()) break;
        if (found->second->pointerDown(kMousePointer, dx - rect.left, dy - rect.top)) _active = found->second.get();
        break;
    }
    // The press is the ink's: no tap, drag or page turn under it.
    return true;
}

bool PdfAnnotationOverlay::on_motion_notify_event(GdkEventMotion* event) {
    if (!_active) return true;
    const auto [dx, dy] = toDocument(event->x, event->y);
    _active->pointerMove(kMousePointer, dx - _active->rect().left, dy - _active->rect().top);
    return true;
}

bool PdfAnnotationOverlay::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1 || !_active) return true;
    const auto [dx, dy] = toDocument(event->x, event->y);
    auto* layer = std::exchange(_active, nullptr);
    layer->pointerMove(kMousePointer, dx - layer->rect().left, dy - layer->rect().top);
    layer->pointerUp(kMousePointer, false);
    syncLayers();
    return true;
}

bool PdfAnnotationOverlay::on_scroll_event(GdkEventScroll* event) {
    // The wheel and the touchpad keep moving the pages while drawing.
    return gtk_widget_event(static_cast<Gtk::Widget&>(_pdf).gobj(), reinterpret_cast<GdkEvent*>(event));
}

bool PdfAnnotationOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& live = _pages.livePoints();
    if (!live || live->empty()) return false;
    const auto [ox, oy] = toDocument(0, 0);
    std::vector<double> points(*live);
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        points[i] -= ox;
        points[i + 1] -= oy;
    }
    paintAnnotationStroke(cr->cobj(), points, _pages.liveColor(), _pages.liveWidth(), false);
    return false;
}

}  // namespace bramet
