/*
 * Collects a stroke in document coordinates while the pointer is down and, when it lifts, cuts it
 * by page and hands the pieces to the controller as page fractions; the eraser skips this and acts
 * on the controller at each position. PdfAnnotationPages is the state the layers share: the page
 * rectangles, which each layer registers and keeps current, and the live stroke, whose changes are
 * the only ones it signals. Down, move and up must carry the same pointer number, and a switch to
 * navigation ends the stroke early. Painting reads stored strokes back from the controller and
 * keeps them, or a picture of them, between frames.
 */
#include "features/viewer/presentation/annotations/pdf_annotation_pages.hpp"

#include <algorithm>
#include <cmath>

#include "features/annotations/domain/stroke_geometry.hpp"
#include "features/viewer/presentation/annotations/annotation_strokes_painter.hpp"

namespace bramet {

namespace {

// Written as a negation so that a size that is not a number counts as empty too.
bool emptyRect(const PageRect& r) { return !(r.width > 0) || !(r.height > 0); }

}  // namespace

void PdfAnnotationPages::registerPage(int page, const PageRect& rect) {
    for (auto& [index, r] : _rects) {
        if (index == page) {
            r = rect;
            return;
        }
    }
    _rects.emplace_back(page, rect);
}

void PdfAnnotationPages::unregisterPage(int page) {
    std::erase_if(_rects, [page](const auto& entry) { return entry.first == page; });
}

std::optional<PageRect> PdfAnnotationPages::rectOf(int page) const {
    for (const auto& [index, r] : _rects) {
        if (index == page) return r;
    }
    return std::nullopt;
}

void PdfAnnotationPages::setLive(std::optional<std::vector<double>> points, std::uint32_t color, double width) {
    _livePoints = std::move(points);
    _liveColor = color;
    _liveWidth = width;
    // Sent after all three values are set, so a listener that repaints at once reads a matching
    // colour and width.
    _changed.emit();
}

PdfPageAnnotationLayer::PdfPageAnnotationLayer(AnnotationController& controller, PdfAnnotationPages& pages,
                                               const PageRect& rect, int page)
    : _controller(controller), _pages(pages), _rect(rect), _page(page) {
    _pages.registerPage(_page, _rect);
    _connection = _controller.signalChanged().connect([this] { onControllerChanged(); });
}

PdfPageAnnotationLayer::~PdfPageAnnotationLayer() {
    _connection.disconnect();
    // A newer layer of the same page may have registered already.
    if (_pages.rectOf(_page) == _rect) _pages.unregisterPage(_page);
}

void PdfPageAnnotationLayer::setRect(const PageRect& rect) {
    _rect = rect;
    _pages.registerPage(_page, _rect);
}

void PdfPageAnnotationLayer::paint(cairo_t* cr, const PageRect& shown) {
    const SharedStrokes& all = _controller.strokes();
    // The strokes are fetched again only when the controller's list is another one than last time;
    // the picture shows the old strokes, so it goes too.
    if (all != _listFor) {
        _listFor = all;
        _pageStrokes = _controller.strokesOn(PdfPageAnchor{_page});
        _picture.reset();
    }
    if (_pageStrokes.empty() || !(shown.width > 0) || !(shown.height > 0)) return;
    const AnnotationStrokesPainter painter{.strokes = _pageStrokes, .repaintKey = all.get()};
    // Device pixels per unit: the view's zoom, the screen's scale.
    double scale = 1, unused = 0;
    // A step of (1, 0) goes in and its x length in device units comes back; the absolute value
    // covers a mirrored context.
    cairo_user_to_device_distance(cr, &scale, &unused);
    scale = std::abs(scale);
    // Ink may reach past the page a little (round caps, the joint of a stroke
    // from the next page): the picture keeps a margin round it.
    const double margin = std::max(16.0, 0.05 * shown.width);
    // A page of 800 by 1000 has a margin of 40, so at scale 2 it needs 880 * 1080 * 4 = 3,801,600
    // pixels and fits the limit of 4,194,304; at scale 3 it needs 8,553,600 and is painted
    // directly.
    const double pixels = (shown.width + 2 * margin) * (shown.height + 2 * margin) * scale * scale;
    cairo_save(cr);
    cairo_translate(cr, shown.left, shown.top);
    if (_pageStrokes.size() < kPictureFromStrokes || pixels > kMaxPicturePixels || !(scale > 0)) {
        _picture.reset();
        painter.paint(cr, shown.width, shown.height);
        cairo_restore(cr);
        return;
    }
    // The margin is not compared because it follows from the width.
    if (!_picture || _pictureFor != all.get() || _pictureWidth != shown.width || _pictureHeight != shown.height ||
        _pictureScale != scale) {
        const int w = static_cast<int>(std::ceil((shown.width + 2 * margin) * scale));
        const int h = static_cast<int>(std::ceil((shown.height + 2 * margin) * scale));
        _picture.reset(cairo_surface_create_similar_image(cairo_get_target(cr), CAIRO_FORMAT_ARGB32, w, h));
        // With the device scale set, the painter works in the same units as on the screen and the
        // picture still has full resolution.
        cairo_surface_set_device_scale(_picture.get(), scale, scale);
        cairo_t* pc = cairo_create(_picture.get());
        cairo_translate(pc, margin, margin);
        painter.paint(pc, shown.width, shown.height);
        cairo_destroy(pc);
        _pictureFor = all.get();
        _pictureWidth = shown.width;
        _pictureHeight = shown.height;
        _pictureScale = scale;
        _pictureMargin = margin;
    }
    // The page's corner lies one margin inside the picture, so the picture starts one margin up
    // and left of the page.
    cairo_set_source_surface(cr, _picture.get(), -_pictureMargin, -_pictureMargin);
    cairo_paint(cr);
    cairo_restore(cr);
}

void PdfPageAnnotationLayer::onControllerChanged() {
    // Two fingers took over: the stroke in progress is dropped.
    if (_controller.navigating() && _pointer) {
        _pointer.reset();
        if (!_live.empty()) {
            _live.clear();
            _pages.setLive(std::nullopt, 0, 0);
        }
    }
}

void PdfPageAnnotationLayer::publishLive() {
    // The ink width is a fraction of the page's width: 0.004 on a page 600 wide gives 2.4 units.
    // The page that took the press sets it for the whole stroke, also where it crosses onto
    // another.
    _pages.setLive(_live, _controller.inkColor(), _controller.inkWidth() * _rect.width);
}

// False means the press was refused and the caller must not treat this layer as active.
bool PdfPageAnnotationLayer::pointerDown(int pointer, double x, double y) {
    if (_pointer || emptyRect(_rect) || _controller.navigating()) return false;
    _pointer = pointer;
    if (_controller.ink() == AnnotationInk::eraser) {
        _controller.beginErase();
        // Erasing starts at the press itself, so a tap without a move erases too.
        erase(x, y);
        return true;
    }
    _live = {x + _rect.left, y + _rect.top};
    publishLive();
    return true;
}

void PdfPageAnnotationLayer::pointerMove(int pointer, double x, double y) {
    if (_pointer != pointer) return;
    if (_controller.ink() == AnnotationInk::eraser) {
        erase(x, y);
        return;
    }
    // The list is empty if the press began with the eraser and the ink was changed since; reading
    // the last point below would then run out of bounds.
    if (_live.empty()) return;
    const double dx = x + _rect.left, dy = y + _rect.top;
    const double ex = dx - _live[_live.size() - 2], ey = dy - _live[_live.size() - 1];
    // Moves under half a document unit add nothing.
    if (ex * ex + ey * ey < 0.25) return;
    _live.push_back(dx);
    _live.push_back(dy);
    publishLive();
}

void PdfPageAnnotationLayer::pointerUp(int pointer, bool cancelled) {
    if (_pointer != pointer) return;
    _pointer.reset();
    if (_controller.ink() == AnnotationInk::eraser) {
        _controller.endErase();
        return;
    }
    if (!_live.empty() && !cancelled) {
        std::vector<Zone> zones;
        for (const auto& [page, r] : _pages.rects()) {
            // A page of no size would give fractions that are not numbers.
            if (emptyRect(r)) continue;
            zones.push_back(Zone{page, ZoneRect{r.left, r.top, r.right(), r.bottom()}});
        }
        std::vector<StrokePiece> pieces;
        for (auto& piece : splitStrokeByZone(zones, _live)) {
            // Each key comes from a zone built above from the registered pages, so the lookup
            // finds its rectangle.
            const PageRect r = *_pages.rectOf(piece.key);
            std::vector<float> fractions;
            fractions.reserve(piece.points.size());
            for (std::size_t i = 0; i + 1 < piece.points.size(); i += 2) {
                // On a page starting at x 100 and 600 wide, x 400 is stored as 0.5, which holds at
                // any zoom.
                fractions.push_back(static_cast<float>((piece.points[i] - r.left) / r.width));
                fractions.push_back(static_cast<float>((piece.points[i + 1] - r.top) / r.height));
            }
            pieces.push_back(StrokePiece{PdfPageAnchor{piece.key}, std::move(fractions)});
        }
        // The pieces of one stroke go over in a single call, however many pages it crossed.
        _controller.addStrokes(pieces);
    }
    _live.clear();
    _pages.setLive(std::nullopt, 0, 0);
}

void PdfPageAnnotationLayer::erase(double x, double y) {
    const double qx = x + _rect.left, qy = y + _rect.top;
    // Every registered page: the eraser reaches across a page edge.
    const auto rects = _pages.rects();
    // The loop runs over a copy, so it stays valid even if the registry changes during eraseAt.
    for (const auto& [page, r] : rects) {
        if (emptyRect(r)) continue;
        // On pages the pointer is not over, the fractions fall below 0 or above 1: 8 units above a
        // page 800 high gives y -0.01. The height to width ratio goes along because y is a
        // fraction of the height while the radius is one of the width.
        _controller.eraseAt(PdfPageAnchor{page}, (qx - r.left) / r.width, (qy - r.top) / r.height, kEraserRadius,
                            r.height / r.width);
    }
}

}  // namespace bramet
