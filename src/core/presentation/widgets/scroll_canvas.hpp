#pragma once

// ScrollCanvas: a drawing area that scrolls over a virtual extent (a song
// sheet, a list of 10,000 rows) without ever being as tall as its content;
// cairo cannot draw past 32,767 px, and a widget that tall would lay out
// forever. Main thread only.
//
// How to use it:
//
//   auto* canvas = Gtk::make_managed<ScrollCanvas>();
//   canvas->setPainter([](const Cairo::RefPtr<Cairo::Context>& cr, const ScrollCanvas::Clip& clip) {
//       // cr is already translated: draw in content coordinates; draw only
//       // what meets `clip` (also in content coordinates).
//   });
//   canvas->setExtent(layout.height());              // the content's height, logical px
//   box.pack_start(ScrollCanvas::inScroller(*canvas)); // wheel, touchpad and touch kinetic scrolling
//   canvas->signalViewportChanged().connect(...);    // relayout on a new width
//   canvas->jumpTo(y);  canvas->animateTo(y);        // move the view; offset() reads it
//
// The canvas implements Gtk::Scrollable: inside a Gtk::ScrolledWindow it uses the
// window's adjustment, so wheel, touchpad (with its deceleration), touch
// kinetic scrolling and the scroll bar all come from GTK. On its own it keeps
// an adjustment of its own and scrolls by wheel itself. A mouse drag scrolls
// too when setDragToScroll(true) is set (the song sheet); a flung drag coasts.

#include <gtkmm/drawingarea.h>
#include <gtkmm/scrollable.h>

#include <chrono>
#include <functional>
#include <optional>

#include "core/presentation/widgets/scroll_motion.hpp"

namespace Gtk {
class Adjustment;
class GestureDrag;
class ScrolledWindow;
}  // namespace Gtk

namespace bramet {

// Gtk::Scrollable comes first: the interface must be added before the GObject
// class is made (gtkmm's custom type registration). A subclass names its own
// type, or it is no Scrollable at all: `Sub() : Glib::ObjectBase("BrametSub") {}`.
class ScrollCanvas : public Gtk::Scrollable, public Gtk::DrawingArea {
public:
    // A rectangle in content coordinates (y = 0 is the top of the content).
    struct Clip {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        double bottom() const { return y + height; }
    };
    using Painter = std::function<void(const Cairo::RefPtr<Cairo::Context>&, const Clip&)>;

    ScrollCanvas();
    ~ScrollCanvas() override;

    // A managed ScrolledWindow holding the canvas, scroll bar as asked, no
    // horizontal scrolling (content is laid out to the canvas width).
    static Gtk::ScrolledWindow& inScroller(ScrollCanvas& canvas, Gtk::PolicyType vertical = Gtk::POLICY_AUTOMATIC);

    void setPainter(Painter painter);

    // The content's height in logical px. The offset stays within the new range.
    void setExtent(double extent);
    double extent() const { return _extent; }

    // Top of the view in content coordinates, 0 ≤ offset ≤ maxOffset().
    double offset() const;
    double maxOffset() const;
    double viewportWidth() const { return _viewportWidth; }
    double viewportHeight() const { return _viewportHeight; }

    // Moves the view at once (clamped); stops any running motion.
    void jumpTo(double offset);
    // Glides there (ease-out); a jump when animations are off in GTK's settings.
    // Any scroll by the user stops the glide where it is.
    void animateTo(double offset, std::chrono::milliseconds duration = std::chrono::milliseconds(300));
    bool isAnimating() const { return _motion.has_value(); }
    // Scrolls the least needed so that [top, bottom) is in view (the top wins
    // when the range is taller than the view).
    void revealRange(double top, double bottom);

    // Repaints a rectangle given in content coordinates, if it is in view.
    void queueDrawContent(const Clip& area);

    // Mouse drags move the content (touch drags always do, through GTK's kinetic scrolling).
    void setDragToScroll(bool enabled);

    // Every change of the offset.
    sigc::signal<void(double)>& signalOffsetChanged() { return _offsetChanged; }
    // Changes made by the user (wheel, touchpad, scroll bar, drag), not by jumpTo/animateTo.
    sigc::signal<void()>& signalUserScrolled() { return _userScrolled; }
    // The visible area got a new size (width, height).
    sigc::signal<void(double, double)>& signalViewportChanged() { return _viewportChanged; }

    // Paints the content as on screen into `cr` (view coordinates, origin at the
    // canvas's top-left). The widget's own draw handler and tests use it.
    void paintView(const Cairo::RefPtr<Cairo::Context>& cr);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_scroll_event(GdkEventScroll* event) override;
    void on_realize() override;

    // Called with the offset it will paint at; subclasses draw over the content here.
    virtual void paintOverlay(const Cairo::RefPtr<Cairo::Context>& cr, const Clip& clip) {}
    // The offset the view is painted from: offset() rounded to whole device pixels.
    double paintedOffset() const;

private:
    void adoptAdjustment();
    void configureAdjustment();
    void setOffset(double value, bool byUser);
    void onAdjustmentValueChanged();
    void startMotion(ScrollMotion motion);
    void stopMotion();
    bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
    void onDragBegin(double x, double y);
    void onDragUpdate(double dx, double dy);
    void onDragEnd(double dx, double dy);

    Painter _painter;
    double _extent = 0;
    double _viewportWidth = 0;
    double _viewportHeight = 0;
    Glib::RefPtr<Gtk::Adjustment> _ownAdjustment;
    Glib::RefPtr<Gtk::Adjustment> _adjustment;
    sigc::connection _valueConnection;
    bool _settingValue = false;
    bool _adopting = false;
    std::optional<ScrollMotion> _motion;
    guint _tickId = 0;
    Glib::RefPtr<Gtk::GestureDrag> _drag;
    double _dragStartOffset = 0;
    std::int64_t _lastDragUs = 0;
    double _lastDragY = 0;
    double _dragVelocity = 0;
    sigc::signal<void(double)> _offsetChanged;
    sigc::signal<void()> _userScrolled;
    sigc::signal<void(double, double)> _viewportChanged;
};

}  // namespace bramet
