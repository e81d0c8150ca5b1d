#pragma once

// Ink input over a ChordPro sheet: one drawing area laid over the whole text
// view while annotation mode is on, taking every press. A stroke belongs to
// the line under (or nearest to) its first point and is anchored to the
// character nearest that point; on release its points are stored in em from
// that character's origin, so the ink follows the character through any new
// layout. The eraser works on every line. The wheel and the touchpad still
// scroll the sheet. Main thread only.

#include <gtkmm/drawingarea.h>

#include <optional>
#include <vector>

#include "features/viewer/presentation/annotations/annotation_controller.hpp"
#include "features/viewer/presentation/annotations/text_annotation_layer.hpp"

namespace bramet {

class SheetCanvas;
class AnnotationTouchTracker;

class TextAnnotationInput : public Gtk::DrawingArea {
public:
    // Ink width (page widths) to em on a line.
    static constexpr double kEmPerInkWidth = 40;
    static constexpr double kEraseRadius = 0.6;  // em

    TextAnnotationInput(AnnotationController& controller, SheetCanvas& sheet);
    ~TextAnnotationInput() override;

    // Touches also go to the tracker, which turns two fingers into a pan.
    void setTouchTracker(AnnotationTouchTracker* tracker) { _tracker = tracker; }

    // Pointer input in this widget's coordinates (the GTK handlers and tests).
    void pointerDown(int pointer, double x, double y);
    void pointerMove(int pointer, double x, double y);
    void pointerUp(int pointer, bool cancelled);

    // The sheet's song lines in this widget's coordinates, collected anew.
    std::vector<CollectedLine> lines();
    // The line a point picks: the one it is on, else the nearest in the
    // nearest column (lines of one column share their sides, so sideways
    // distance only tells two columns apart), the earlier on a tie; none
    // without lines.
    static std::optional<CollectedLine> pick(const std::vector<CollectedLine>& lines, double x, double y);

    bool strokeInProgress() const { return _active.has_value() && !_points.empty(); }

protected:
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool onTouch(GdkEventTouch* event);
    bool on_scroll_event(GdkEventScroll* event) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    void erase(double x, double y);
    void drop();

    AnnotationController& _controller;
    SheetCanvas& _sheet;
    AnnotationTouchTracker* _tracker = nullptr;
    std::optional<int> _active;
    bool _erasing = false;
    std::optional<CollectedLine> _picked;
    std::vector<double> _points;
    sigc::connection _controllerConnection;
};

}  // namespace bramet
