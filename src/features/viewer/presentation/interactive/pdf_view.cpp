/*
 * Shows a PDF as a scrolling, zooming canvas. When the renderer has opened the file, onOpened
 * keeps the page sizes and relayout() places them, sets the scroll extent and asks for the pages
 * in view. Each offset change asks again, and each finished picture queues a redraw in which
 * paintPages takes whatever the cache holds. Mode, zoom and room changes all pass through
 * relayout(), so the layout, the sideways pan and the requests stay in step.
 */
#include "features/viewer/presentation/interactive/pdf_view.hpp"

#include <algorithm>
#include <cmath>

namespace bramet {

namespace {
constexpr double kPdfMinZoom = 0.5;
constexpr double kPdfMaxZoom = 4.0;
constexpr std::chrono::milliseconds kSettleDelay{120};
constexpr std::chrono::milliseconds kSettleAnimation{250};

// The target's device pixels in the painter's coordinates, when the painter
// only moves (no scale or turn): snaps a rectangle onto them.
struct DeviceGrid {
    bool aligned = false;
    double scaleX = 1, scaleY = 1;  // device px per px
    double originX = 0, originY = 0;

    // Rounds in device space and converts back: at scale 2 with an origin of 0.25, 10.1 becomes
    // 20.7, then 21, and returns as 10.25.
    double snapX(double x) const { return std::round((x + originX) * scaleX) / scaleX - originX; }
    double snapY(double y) const { return std::round((y + originY) * scaleY) / scaleY - originY; }
    PageRect snap(const PageRect& r) const {
        if (!aligned) return r;
        const double left = snapX(r.left), top = snapY(r.top);
        // Snaps both edges and takes the difference instead of rounding the width, so rectangles
        // that share an edge still share it. At scale 1, a left of 8.4 and a width of 100.3 give 8
        // and 101.
        return {left, top, snapX(r.left + r.width) - left, snapY(r.top + r.height) - top};
    }
};

DeviceGrid deviceGridOf(const Cairo::RefPtr<Cairo::Context>& cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr->cobj(), &m);
    DeviceGrid grid;
    // Under a scale or turn the grid stays unaligned with scales of 1, and snap() returns
    // rectangles unchanged.
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return grid;
    cairo_surface_get_device_scale(cairo_get_target(cr->cobj()), &grid.scaleX, &grid.scaleY);
    grid.aligned = grid.scaleX > 0 && grid.scaleY > 0;
    grid.originX = m.x0;
    grid.originY = m.y0;
    return grid;
}
}  // namespace

// The layout is empty until the file has been opened. relayout() and requestVisible() return early
// until then, so viewport and offset signals may arrive sooner.
PdfView::PdfView(TimerSource& timers, std::string path, PdfLayoutMode mode)
    : Glib::ObjectBase("BrametPdfView"), _timers(timers), _mode(mode) {
    set_name("pdf_view");
    setDragToScroll(true);
    add_events(Gdk::SMOOTH_SCROLL_MASK | Gdk::SCROLL_MASK);
    setPainter([this](const Cairo::RefPtr<Cairo::Context>& cr, const Clip& clip) { paintPages(cr, clip); });
    std::weak_ptr<bool> alive = _alive;
    _renderer = std::make_unique<PdfPageRenderer>(
        std::move(path),
        [this, alive](const PdfPageRenderer::Opened& opened) {
            if (alive.lock()) onOpened(opened);
        },
        [this, alive](int) {
            if (alive.lock()) queue_draw();
        });
    signalViewportChanged().connect([this](double, double) { relayout(); });
    signalOffsetChanged().connect([this](double) { requestVisible(); });
    signalUserScrolled().connect([this] { settleSoon(); });
    // A touchpad or touch-screen pinch zooms around the current zoom.
    _pinch = Gtk::GestureZoom::create(*this);
    // The gesture reports its scale relative to its start, so the zoom at the start is the base.
    // From zoom 2, reports of 1.1 and then 1.2 give 2.2 and 2.4; multiplying the current zoom
    // would compound them.
    _pinch->signal_begin().connect([this](GdkEventSequence*) { _pinchBase = _zoom; });
    _pinch->signal_scale_changed().connect([this](double scale) {
        if (_navigable) setZoom(_pinchBase * scale);
    });
}

PdfView::~PdfView() { *_alive = false; }

void PdfView::onOpened(const PdfPageRenderer::Opened& opened) {
    _opened = opened;
    if (opened.error) {
        _failedSignal.emit();
        return;
    }
    _sizes.clear();
    for (const auto& page : opened.pages) _sizes.emplace_back(page.width, page.height);
    // Comes before the ready signal, so its handlers find the pages placed if the viewport already
    // has a width.
    relayout();
    _ready = true;
    _readySignal.emit();
}

void PdfView::setMode(PdfLayoutMode mode) {
    if (mode == _mode) return;
    // Taken before relayout() changes the extent. A centre at 1500 of 6000 is 0.25, which becomes
    // 2000 if the new extent is 8000.
    const double fraction = extent() > 0 ? centreY() / extent() : 0;
    _mode = mode;
    relayout();
    moveCentreTo(fraction * extent());
}

void PdfView::setZoom(double zoom) {
    zoom = std::clamp(zoom, kPdfMinZoom, kPdfMaxZoom);
    if (std::abs(zoom - _zoom) < 1e-4) return;
    // Keep the document point at the centre where it is.
    const double fraction = extent() > 0 ? centreY() / extent() : 0;
    _zoom = zoom;
    relayout();
    moveCentreTo(fraction * extent());
}

void PdfView::setRoom(double top, double bottom) {
    if (top == _roomTop && bottom == _roomBottom) return;
    // Compares the rooms as the layout applies them, never under the gap: going from 0 to 50 moves
    // the pages by 42, not 50.
    const double moved = std::max(kPdfPageGap, top) - std::max(kPdfPageGap, _roomTop);
    const double was = offset();
    _roomTop = top;
    _roomBottom = bottom;
    relayout();
    // Shifts the offset with the pages so the text being read stays put. A view at the very top
    // stays there, and the first page moves down into the new room.
    if (_mode == PdfLayoutMode::continuous && was > 0) jumpTo(std::max(0.0, was + moved));
}

void PdfView::setDark(bool dark) {
    _dark = dark;
    queue_draw();
}

// Turns off dragging, pinching and Ctrl+wheel zoom. Plain wheel scrolling and direct calls to
// setZoom() still work.
void PdfView::setNavigable(bool navigable) {
    _navigable = navigable;
    setDragToScroll(navigable);
}

void PdfView::setInk(bool ink) {
    if (ink == _ink) return;
    _ink = ink;
    queue_draw();
}

void PdfView::relayout() {
    if (_sizes.empty() || viewportWidth() <= 0) return;
    _layout = layoutPdfPages(_sizes, _mode, viewportWidth(), viewportHeight(), _zoom, _roomTop, _roomBottom);
    // A smaller zoom or a wider view can leave the old pan out of range; when the layout fits, the
    // pan returns to 0.
    _panX = std::clamp(_panX, 0.0, std::max(0.0, _layout.width - viewportWidth()));
    setExtent(_layout.height);
    requestVisible();
    queue_draw();
}

double PdfView::renderScale(int page) const {
    // Device pixels per point: a layout scale of 1.5 on a display with factor 2 renders at 3.
    return _layout.scales[page] * std::max(1, get_scale_factor());
}

void PdfView::requestVisible() {
    if (!_renderer || _layout.pages.empty()) return;
    const double top = offset(), bottom = offset() + viewportHeight();
    std::vector<int> visible;
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(_layout.pages.size()); ++i) {
        const auto& r = _layout.pages[i];
        // Pages run from top to bottom, so first and last enclose everything in view.
        if (r.bottom() >= top && r.top <= bottom) {
            if (first < 0) first = i;
            last = i;
        }
    }
    if (first < 0) return;
    // The page at the centre first, then the rest in view, then one beyond each end.
    const int middle = std::max(0, pageAt(_layout.pages, centre()));
    // With pages 3 to 5 in view and 4 at the centre, the order is 4, 3, 5, 6, 2.
    visible.push_back(middle);
    for (int i = first; i <= last; ++i) {
        if (i != middle) visible.push_back(i);
    }
    if (last + 1 < static_cast<int>(_layout.pages.size())) visible.push_back(last + 1);
    if (first > 0) visible.push_back(first - 1);
    const double scale = renderScale(middle);
    _renderer->request(visible, scale);
}

bool PdfView::pageSharp(int page) const {
    // The range test must precede renderScale(), which indexes the scales unchecked.
    return _renderer && page >= 0 && page < static_cast<int>(_layout.pages.size()) &&
           _renderer->sharp(page, renderScale(page));
}

void PdfView::paintPages(const Cairo::RefPtr<Cairo::Context>& cr, const Clip& clip) {
    // Pages sit on whole device pixels: their edges need no smoothing and a
    // sharp picture is copied pixel for pixel, the cheap paths of a frame
    // that a fling repaints every 16 ms.
    const DeviceGrid grid = deviceGridOf(cr);
    std::vector<std::pair<int, PageRect>> shown;
    for (int i = 0; i < static_cast<int>(_layout.pages.size()); ++i) {
        PageRect r = _layout.pages[i];
        // The 6 px margin keeps a page whose frame or shadow alone reaches into the clip.
        if (r.bottom() + 6 < clip.y || r.top - 6 > clip.bottom()) continue;
        // The pan goes into this copy only, so _layout stays free of it. Snapping comes after,
        // since the pan may be fractional.
        r.left -= _panX;
        shown.emplace_back(i, grid.snap(r));
    }
    // The backdrop around the pages only: every pixel is painted once.
    if (_ink) {
        const double plain = _dark ? 0 : 1;
        cr->set_source_rgb(plain, plain, plain);
    } else if (_dark) {
        cr->set_source_rgb(0.16, 0.16, 0.17);
    } else {
        cr->set_source_rgb(0.56, 0.56, 0.58);
    }
    cr->rectangle(clip.x, clip.y, clip.width, clip.height);
    for (const auto& [i, r] : shown) {
        // Each page is cut to the clip first. Under the even-odd rule a part reaching outside
        // would be covered once and filled with the backdrop.
        const double left = std::max(r.left, clip.x), right = std::min(r.left + r.width, clip.x + clip.width);
        const double top = std::max(r.top, clip.y), bottom = std::min(r.bottom(), clip.bottom());
        if (right > left && bottom > top) cr->rectangle(left, top, right - left, bottom - top);
    }
    // The clip rectangle covers the surroundings once, so they are filled; a page inside it makes
    // two and is left out.
    cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
    cr->fill();
    cr->set_fill_rule(Cairo::FILL_RULE_WINDING);
    for (const auto& [i, r] : shown) {
        if (_ink) {
            // A one-pixel black frame just outside the page.
            const double px = 1 / grid.scaleX, py = 1 / grid.scaleY;
            cr->set_source_rgb(0, 0, 0);
            // Two nested rectangles under the even-odd rule leave just the ring between them.
            cr->rectangle(r.left - px, r.top - py, r.width + 2 * px, r.height + 2 * py);
            cr->rectangle(r.left, r.top, r.width, r.height);
            cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
            cr->fill();
            cr->set_fill_rule(Cairo::FILL_RULE_WINDING);
        } else {
            // A light drop shadow: what shows of it right of and below the page.
            cr->set_source_rgba(0, 0, 0, 0.18);
            cr->rectangle(r.left + r.width, r.top + 2, 1, r.height - 2);
            cr->rectangle(r.left + 1, r.bottom(), r.width, 2);
            cr->fill();
        }
        auto picture = _renderer->picture(i);
        if (!picture) {
            cr->set_source_rgb(1, 1, 1);
            cr->rectangle(r.left, r.top, r.width, r.height);
            cr->fill();
        } else {
            cr->save();
            cr->rectangle(r.left, r.top, r.width, r.height);
            // Needed because the padded pattern below has no end: without the clip, paint() would
            // smear the edge pixels over everything around the page.
            cr->clip();
            cr->translate(r.left, r.top);
            const double sx = r.width / picture->get_width(), sy = r.height / picture->get_height();
            // Multiplying by the picture's size turns the ratio's error into pixels, which must
            // come to less than one over the whole side. At device scale 2, a page 612 px wide
            // passes with a picture of 1224 px and fails with one of 612.
            const bool pixelForPixel = grid.aligned && std::abs(sx * grid.scaleX - 1) * picture->get_width() < 1 &&
                                       std::abs(sy * grid.scaleY - 1) * picture->get_height() < 1;
            // Uses the exact inverse of the device scale when the sizes match, so a tiny leftover
            // ratio cannot force resampling.
            cr->scale(pixelForPixel ? 1 / grid.scaleX : sx, pixelForPixel ? 1 / grid.scaleY : sy);
            cr->set_source(picture, 0, 0);
            // A picture of another zoom stands in until the sharp one comes:
            // the quick filter, and its edge pixels stretched to the page's edge.
            auto pattern = cr->get_source();
            pattern->set_extend(Cairo::EXTEND_PAD);
            if (!pixelForPixel) cairo_pattern_set_filter(pattern->cobj(), CAIRO_FILTER_BILINEAR);
            cr->paint();
            cr->restore();
        }
        // Runs after restore(), so the overlay draws over the picture in the view's coordinates,
        // not the picture's, and gets the panned and snapped rectangle.
        if (_overlay) _overlay(cr, i, r);
    }
}

void PdfView::moveCentreTo(double y, std::optional<std::chrono::milliseconds> animation, std::optional<double> x) {
    if (x) {
        _panX = std::clamp(*x - viewportWidth() / 2, 0.0, std::max(0.0, _layout.width - viewportWidth()));
        queue_draw();
    }
    // Scrolling works with the top of the view, so half its height comes off: a centre of 1000 in
    // a 600 px view gives 700.
    const double target = y - viewportHeight() / 2;
    if (animation) {
        animateTo(target, *animation);
    } else {
        jumpTo(target);
    }
}

void PdfView::settleSoon() {
    if (_mode != PdfLayoutMode::paged) return;
    std::weak_ptr<bool> alive = _alive;
    _settle = _timers.startOneShot(kSettleDelay, [this, alive] {
        if (!alive.lock()) return;
        // Worked out when the timer fires, from the offset and layout of that moment, not those of
        // the scroll that started it.
        const double target = pagedSettleOffset(_layout, offset(), viewportHeight());
        // Within half a pixel the page counts as settled, and no animation starts.
        if (std::abs(target - offset()) > 0.5) animateTo(target, kSettleAnimation);
    });
}

bool PdfView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    paintView(cr);
    return true;
}

bool PdfView::on_scroll_event(GdkEventScroll* event) {
    double dx = 0, dy = 0;
    // Smooth events bring their own deltas; the four plain directions count as one unit.
    if (event->direction == GDK_SCROLL_SMOOTH) {
        dx = event->delta_x;
        dy = event->delta_y;
    } else if (event->direction == GDK_SCROLL_UP) {
        dy = -1;
    } else if (event->direction == GDK_SCROLL_DOWN) {
        dy = 1;
    } else if (event->direction == GDK_SCROLL_LEFT) {
        dx = -1;
    } else if (event->direction == GDK_SCROLL_RIGHT) {
        dx = 1;
    }
    if (event->state & GDK_CONTROL_MASK) {
        // One unit up multiplies the zoom by 1.1 and one down divides by it, so three up from 1
        // give 1.331.
        if (dy != 0 && _navigable) setZoom(_zoom * std::pow(1.1, -dy));
        // Taken even when zooming is off, so the wheel with Ctrl never scrolls the page.
        return true;
    }
    if (event->state & GDK_SHIFT_MASK) std::swap(dx, dy);
    // The width test also keeps the upper bound of the clamp above its lower one, which std::clamp
    // requires.
    if (dx != 0 && _layout.width > viewportWidth()) {
        _panX = std::clamp(_panX + dx * 40, 0.0, _layout.width - viewportWidth());
        queue_draw();
        // A purely sideways event ends here; one with a vertical part goes on to the base class.
        if (dy == 0) return true;
    }
    return ScrollCanvas::on_scroll_event(event);
}

}  // namespace bramet
