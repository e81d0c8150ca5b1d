#pragma once

// Our PDF view over poppler: pages on a grey backdrop with a light shadow,
// continuous (stacked) or paged (a page per screen, settling on a whole page
// after a pan), zoom by Ctrl+wheel or a pinch, sideways pan when zoomed
// wider than the view. The file opens and pages render on a worker (the
// visible page first); until a page is sharp its last picture, or white, is
// drawn. A hook paints over each page (the ink layer). Main thread only.

#include <gtkmm/gesturezoom.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/presentation/widgets/scroll_canvas.hpp"
#include "core/providers/timer_source.hpp"
#include "features/viewer/presentation/interactive/pdf_layout.hpp"
#include "features/viewer/presentation/interactive/pdf_page_renderer.hpp"

namespace bramet {

class PdfView : public ScrollCanvas {
public:
    using PageOverlay = std::function<void(const Cairo::RefPtr<Cairo::Context>&, int page, const PageRect& rect)>;

    PdfView(TimerSource& timers, std::string path, PdfLayoutMode mode);
    ~PdfView() override;

    // The controller's view of it.
    bool ready() const { return _ready; }
    const std::optional<PdfPageRenderer::Opened>& opened() const { return _opened; }
    PdfLayoutMode mode() const { return _mode; }
    void setMode(PdfLayoutMode mode);
    const PdfLayout& layout() const { return _layout; }
    double centreY() const { return offset() + viewportHeight() / 2; }
    PagePoint centre() const { return {_panX + viewportWidth() / 2, centreY()}; }
    // Moves the view so its centre is at `y` (and `x` when given); animated when a duration is given.
    void moveCentreTo(double y, std::optional<std::chrono::milliseconds> animation = std::nullopt,
                      std::optional<double> x = std::nullopt);
    double zoom() const { return _zoom; }
    // Room kept free at the top (the host's floating bars) and the bottom of
    // the view: the first page, and in paged mode every page, starts below
    // it. Scrolled into the pages, what is on screen stays in place.
    void setRoom(double top, double bottom);
    void setZoom(double zoom);
    void setDark(bool dark);
    // The ink look: no grey or shadow, pages outlined on the plain background.
    void setInk(bool ink);
    bool ink() const { return _ink; }
    void setPageOverlay(PageOverlay overlay) { _overlay = std::move(overlay); }
    // Dragging and zooming follow this (the ink tools' drawing mode turns it
    // off); the wheel and the touchpad still move the pages, as the only way
    // to reach the rest of the score while drawing with a mouse.
    void setNavigable(bool navigable);
    bool navigable() const { return _navigable; }
    // How far the pages are moved sideways (zoomed wider than the view).
    double panX() const { return _panX; }

    sigc::signal<void()>& signalReady() { return _readySignal; }
    sigc::signal<void()>& signalFailed() { return _failedSignal; }
    // Pages the worker still renders (tests, benchmarks).
    bool rendering() const { return _renderer && _renderer->busy(); }
    bool pageSharp(int page) const;

protected:
    bool on_scroll_event(GdkEventScroll* event) override;
    // The pages and their backdrop cover the whole view: no theme background under them.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    void onOpened(const PdfPageRenderer::Opened& opened);
    void relayout();
    void requestVisible();
    void paintPages(const Cairo::RefPtr<Cairo::Context>& cr, const Clip& clip);
    void settleSoon();
    double renderScale(int page) const;

    TimerSource& _timers;
    PdfLayoutMode _mode;
    double _roomTop = kPdfPageGap, _roomBottom = kPdfPageGap;
    std::unique_ptr<PdfPageRenderer> _renderer;
    std::optional<PdfPageRenderer::Opened> _opened;
    std::vector<std::pair<double, double>> _sizes;
    PdfLayout _layout;
    bool _ready = false;
    bool _dark = false;
    bool _ink = false;
    bool _navigable = true;
    double _zoom = 1.0;
    double _pinchBase = 1.0;
    double _panX = 0;
    PageOverlay _overlay;
    Glib::RefPtr<Gtk::GestureZoom> _pinch;
    std::unique_ptr<TimerHandle> _settle;
    sigc::signal<void()> _readySignal;
    sigc::signal<void()> _failedSignal;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
