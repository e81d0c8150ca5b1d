#pragma once

// The input surface of ink over a PDF: one drawing area laid over the whole
// viewer, owning the page registry and one layer per page the PDF view lays
// out. The stored strokes are painted by the PDF view itself (its page
// hook), so they scroll and zoom with the pages; the stroke being drawn is
// painted here, over every page it crosses. The viewer shows it only in
// annotation mode; outside it, it takes no pointer at all. Main thread only.

#include <gtkmm/drawingarea.h>

#include <map>
#include <memory>

#include "features/viewer/presentation/annotations/pdf_annotation_pages.hpp"

namespace bramet {

class AnnotationTouchTracker;
class PdfView;

class PdfAnnotationOverlay : public Gtk::DrawingArea {
public:
    PdfAnnotationOverlay(AnnotationController& controller, PdfView& pdf);
    ~PdfAnnotationOverlay() override;

    PdfAnnotationPages& pages() { return _pages; }
    // Told of every touch on the pages: two fingers move them instead of drawing.
    void setTouchTracker(AnnotationTouchTracker* tracker) { _tracker = tracker; }
    // Brings the layers in line with the view's current layout.
    void syncLayers();

    // Where a document point of the PDF view is in this widget (tests).
    std::pair<double, double> toWidget(double docX, double docY) const;

protected:
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_scroll_event(GdkEventScroll* event) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    bool onTouch(GdkEventTouch* event);
    // One pointer's stroke (the mouse or a finger), in widget coordinates.
    void press(int pointer, double x, double y);
    void move(int pointer, double x, double y);
    void release(int pointer, double x, double y, bool cancelled);
    std::pair<double, double> toDocument(double x, double y) const;
    void paintPage(const Cairo::RefPtr<Cairo::Context>& cr, int page, const PageRect& shown);

    static constexpr int kMousePointer = 0;

    AnnotationController& _controller;
    PdfView& _pdf;
    PdfAnnotationPages _pages;
    std::map<int, std::unique_ptr<PdfPageAnnotationLayer>> _layers;
    PdfPageAnnotationLayer* _active = nullptr;
    int _activePointer = kMousePointer;
    AnnotationTouchTracker* _tracker = nullptr;
    sigc::connection _controllerConnection;
    sigc::connection _pagesConnection;
};

}  // namespace bramet
