/*
 * Two adapters put the text sheet and the PDF view behind one autoscroll interface, forwarding
 * each call to the widget. They hold plain references and no state of their own, so the widget
 * must outlive its adapter. Positions are not comparable between the two: one is the top of the
 * view, the other its middle.
 */
#pragma once

// What autoscroll moves, for each kind of content the viewer shows: the
// ChordPro sheet's scroll offset, or the PDF view's centre. Main thread only.

#include "features/viewer/presentation/autoscroll/autoscroll_controller.hpp"
#include "features/viewer/presentation/interactive/pdf_view.hpp"
#include "features/viewer/presentation/widgets/chordpro_viewer.hpp"

namespace bramet {

class SheetSurface final : public AutoscrollSurface {
public:
    explicit SheetSurface(ChordProViewer& viewer) : _canvas(viewer.sheet().canvas()) {}
    bool isPdf() const override { return false; }
    bool ready() const override { return _canvas.viewportHeight() > 0; }
    double position() const override { return _canvas.offset(); }
    // The largest offset, not the height of the text: position equals it when the sheet is
    // scrolled to its end.
    double extent() const override { return _canvas.maxOffset(); }
    double viewportHeight() const override { return _canvas.viewportHeight(); }
    void jumpTo(double position) override { _canvas.jumpTo(position); }
    void animateTo(double position, std::chrono::milliseconds duration) override {
        _canvas.animateTo(position, duration);
    }

private:
    SheetCanvas& _canvas;
};

class PdfSurface final : public AutoscrollSurface {
public:
    explicit PdfSurface(PdfView& view) : _view(view) {}
    bool isPdf() const override { return true; }
    // An opened document is not enough, as the centre depends on the view's height, which is 0
    // before layout.
    bool ready() const override { return _view.ready() && _view.viewportHeight() > 0; }
    double position() const override { return _view.centreY(); }
    // The full layout height, while position is a centre: at offset 0 in a view 800 high, position
    // is already 400.
    double extent() const override { return _view.layout().height; }
    double viewportHeight() const override { return _view.viewportHeight(); }
    void jumpTo(double position) override { _view.moveCentreTo(position); }
    void animateTo(double position, std::chrono::milliseconds duration) override {
        _view.moveCentreTo(position, duration);
    }

private:
    PdfView& _view;
};

struct ViewerSurfaces {
    std::unique_ptr<AutoscrollSurface> current;
};

}  // namespace bramet
