#pragma once

// Ink over the pages of a PDF. All page layers of one viewer share one
// PdfAnnotationPages: the page rectangles in the PDF view's document
// coordinates (the space its layout gives each page) and the stroke being
// drawn, so a stroke may run from one page onto the next. It is drawn in
// document coordinates, cut into one piece per page when the pointer lifts,
// and each piece is stored in fractions of its own page. Main thread only.

#include <cairo.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "features/viewer/presentation/annotations/annotation_controller.hpp"
#include "features/songs/domain/utils/reading/page_turn_geometry.hpp"

namespace bramet {

class PdfAnnotationPages {
public:
    using Rects = std::vector<std::pair<int, PageRect>>;  // in registration order

    const Rects& rects() const { return _rects; }
    const std::optional<std::vector<double>>& livePoints() const { return _livePoints; }
    std::uint32_t liveColor() const { return _liveColor; }
    double liveWidth() const { return _liveWidth; }

    // A page already present keeps its place. Neither notifies.
    void registerPage(int page, const PageRect& rect);
    void unregisterPage(int page);
    std::optional<PageRect> rectOf(int page) const;
    void setLive(std::optional<std::vector<double>> points, std::uint32_t color, double width);

    sigc::signal<void()>& signalChanged() { return _changed; }

private:
    Rects _rects;
    std::optional<std::vector<double>> _livePoints;
    std::uint32_t _liveColor = 0;
    double _liveWidth = 0;
    sigc::signal<void()> _changed;
};

// The ink of one laid-out page: paints the page's strokes and, in
// annotation mode, takes pen, highlighter and eraser input. The layer that
// took the press keeps the pointer when it leaves the page.
class PdfPageAnnotationLayer {
public:
    PdfPageAnnotationLayer(AnnotationController& controller, PdfAnnotationPages& pages, const PageRect& rect,
                           int page);
    ~PdfPageAnnotationLayer();
    PdfPageAnnotationLayer(const PdfPageAnnotationLayer&) = delete;
    PdfPageAnnotationLayer& operator=(const PdfPageAnnotationLayer&) = delete;

    int page() const { return _page; }
    const PageRect& rect() const { return _rect; }
    // The view laid the page out again.
    void setRect(const PageRect& rect);

    // The page's strokes, into `shown` (where the page is painted now). The
    // page's own list is kept until the strokes change; a page with many
    // strokes is painted once into a picture of its size, and each frame
    // after that only copies it, until the strokes or the size change.
    void paint(cairo_t* cr, const PageRect& shown);
    // The picture is made from this many strokes on, up to this many device pixels.
    static constexpr std::size_t kPictureFromStrokes = 24;
    static constexpr double kMaxPicturePixels = 4.0 * 1024 * 1024;

    // Positions are the layer's own: document coordinates minus the page's top-left.
    bool pointerDown(int pointer, double x, double y);
    void pointerMove(int pointer, double x, double y);
    void pointerUp(int pointer, bool cancelled);
    bool active() const { return _pointer.has_value(); }

    // The eraser's reach round the pointer, in page widths.
    static constexpr double kEraserRadius = 0.012;

private:
    void onControllerChanged();
    void publishLive();
    void erase(double x, double y);

    AnnotationController& _controller;
    PdfAnnotationPages& _pages;
    PageRect _rect;
    int _page;
    std::optional<int> _pointer;
    std::vector<double> _live;  // document coordinates
    sigc::connection _connection;
    // The page's strokes and their picture, and what each was made from.
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    SharedStrokes _listFor;
    StrokeList _pageStrokes;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> _picture;
    const void* _pictureFor = nullptr;
    double _pictureWidth = 0, _pictureHeight = 0, _pictureScale = 0, _pictureMargin = 0;
};

}  // namespace bramet
