/*
 * Routes mouse and touch input to the ink layer of the page under the press, and paints the stroke
 * in progress. Widget positions are turned into document coordinates, then into the page's own;
 * the layer that accepted the press stays in _active and gets the later moves until release,
 * cancel or navigation. Controller changes redraw the PDF view, which calls back into paintPage
 * for stored ink, while changes of the live stroke redraw only this widget. Layers are matched to
 * the view's layout before each page is painted, before a press is placed and after a release.
 */
#include "features/viewer/presentation/annotations/pdf_annotation_overlay.hpp"

#include <cstdint>
#include <utility>

#include "features/viewer/presentation/annotations/annotation_strokes_painter.hpp"
#include "features/viewer/presentation/annotations/annotation_touch_tracker.hpp"
#include "features/viewer/presentation/interactive/pdf_view.hpp"

namespace bramet {

PdfAnnotationOverlay::PdfAnnotationOverlay(AnnotationController& controller, PdfView& pdf)
    : _controller(controller), _pdf(pdf) {
    set_name("pdf_annotation_overlay");
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK |
               Gdk::POINTER_MOTION_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::SCROLL_MASK | Gdk::TOUCH_MASK);
    set_can_focus(false);
    // Connected to run before the default handler, so a touch taken here goes no further.
    signal_touch_event().connect(sigc::mem_fun(*this, &PdfAnnotationOverlay::onTouch), false);
    _pdf.setPageOverlay([this](const Cairo::RefPtr<Cairo::Context>& cr, int page, const PageRect& shown) {
        paintPage(cr, page, shown);
    });
    _controllerConnection = _controller.signalChanged().connect([this] {
        // Two fingers took over: the layer dropped the stroke in progress.
        if (_controller.navigating()) _active = nullptr;
        _pdf.queue_draw();
    });
    _pagesConnection = _pages.signalChanged().connect([this] { queue_draw(); });
    // Another grab took the pointer: the stroke is dropped, as a cancel.
    signal_grab_broken_event().connect([this](GdkEventGrabBroken*) {
        // _active is cleared before the call, so whatever pointerUp sets off finds no stroke in
        // progress.
        if (auto* layer = std::exchange(_active, nullptr)) layer->pointerUp(_activePointer, true);
        return false;
    });
}

// The connections and the page hook capture this, so they are cut first. The layers go while
// _pages still exists, because each one's destructor unregisters its page there.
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
        // The layer holding the stroke outlives its page, as _active points at it; the sync at the
        // end of release collects it. If the layout shrinks from 5 pages to 3, layers 3 and 4 go,
        // but with a stroke on 4 only layer 3 does.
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

// Adds this widget's place inside the view, the sideways pan and the scroll offset. With both
// origins together, a pan of 10 and an offset of 500, (100, 40) becomes (110, 540). The const_cast
// is there because translate_coordinates is not const in gtkmm.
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

void PdfAnnotationOverlay::press(int pointer, double x, double y) {
    // One stroke at a time: a press by another pointer is ignored while a layer is active.
    if (_active || _controller.navigating()) return;
    syncLayers();
    const auto [dx, dy] = toDocument(x, y);
    for (const auto& [page, rect] : _pages.rects()) {
        // The right and bottom edges are left out, so a point on an edge two pages share belongs
        // to just one of them. A press in a gap between pages matches none and starts nothing.
        if (dx < rect.left || dx >= rect.right() || dy < rect.top || dy >= rect.bottom()) continue;
        auto found = _layers.find(page);
        if (found == _layers.end()) break;
        if (found->second->pointerDown(pointer, dx - rect.left, dy - rect.top)) {
            _active = found->second.get();
            _activePointer = pointer;
        }
        break;
    }
}

void PdfAnnotationOverlay::move(int pointer, double x, double y) {
    if (!_active || pointer != _activePointer) return;
    const auto [dx, dy] = toDocument(x, y);
    _active->pointerMove(pointer, dx - _active->rect().left, dy - _active->rect().top);
}

void PdfAnnotationOverlay::release(int pointer, double x, double y, bool cancelled) {
    if (!_active || pointer != _activePointer) return;
    const auto [dx, dy] = toDocument(x, y);
    // The lift position is added first, so the stroke ends where the pointer left. The layer must
    // not be touched after syncLayers, which may delete it now that it is no longer active.
    auto* layer = std::exchange(_active, nullptr);
    if (!cancelled) layer->pointerMove(pointer, dx - layer->rect().left, dy - layer->rect().top);
    layer->pointerUp(pointer, cancelled);
    syncLayers();
}

bool PdfAnnotationOverlay::on_button_press_event(GdkEventButton* event) {
    // Outside annotation mode a press is the page's (a tap, a drag), never ink.
    if (!_controller.drawing()) return false;
    // A finger comes as touch events too: it is drawn from those.
    const bool touch = gdk_device_get_source(gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(event))) ==
                       GDK_SOURCE_TOUCHSCREEN;
    // Double and triple clicks also send events of their own type; these are swallowed without
    // starting a second stroke.
    if (event->type == GDK_BUTTON_PRESS && event->button == 1 && !touch) press(kMousePointer, event->x, event->y);
    // The press is the ink's: no tap, drag or page turn under it.
    return true;
}

bool PdfAnnotationOverlay::on_motion_notify_event(GdkEventMotion* event) {
    move(kMousePointer, event->x, event->y);
    return true;
}

bool PdfAnnotationOverlay::on_button_release_event(GdkEventButton* event) {
    if (event->button == 1) release(kMousePointer, event->x, event->y, false);
    return true;
}

bool PdfAnnotationOverlay::onTouch(GdkEventTouch* event) {
    if (!_controller.drawing()) return false;
    // The low 31 bits of the sequence pointer make an id that is never negative. Zero stands for
    // the mouse, so a touch that comes out as 0 becomes 1.
    int id = static_cast<int>(reinterpret_cast<std::intptr_t>(event->sequence) & 0x7FFFFFFF);
    if (id == kMousePointer) id = 1;
    switch (event->type) {
        case GDK_TOUCH_BEGIN:
            // The tracker first: a second finger turns navigating on before it could draw.
            if (_tracker) _tracker->down(id, event->x_root, event->y_root);
            press(id, event->x, event->y);
            break;
        case GDK_TOUCH_UPDATE:
            if (_tracker) _tracker->move(id, event->x_root, event->y_root);
            move(id, event->x, event->y);
            break;
        case GDK_TOUCH_END:
            // While two fingers navigate no layer is active, so this does nothing and only the
            // tracker counts the finger out.
            release(id, event->x, event->y, false);
            if (_tracker) _tracker->up(id);
            break;
        case GDK_TOUCH_CANCEL:
            release(id, event->x, event->y, true);
            if (_tracker) _tracker->up(id);
            break;
        default: break;
    }
    return true;
}

bool PdfAnnotationOverlay::on_scroll_event(GdkEventScroll* event) {
    // The wheel and the touchpad keep moving the pages while drawing.
    return gtk_widget_event(static_cast<Gtk::Widget&>(_pdf).gobj(), reinterpret_cast<GdkEvent*>(event));
}

bool PdfAnnotationOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& live = _pages.livePoints();
    if (!live || live->empty()) return false;
    // The points stay in document coordinates and are shifted on a copy at each draw, so the
    // stroke keeps its place on the page if the view scrolls under it.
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
