#pragma once

// The thin progress line along the bottom edge of the video panel: a tap or
// a drag seeks (nothing reaches the player while dragging; the line keeps
// the dragged place until the seek is done). Focusable: Left and Right seek
// 10 seconds, Home and End go to the ends. Hidden and inert while the
// recording has no duration. Main thread only.

#include <gtkmm/drawingarea.h>

#include <memory>
#include <optional>

#include <cairo.h>

#include "features/listening/presentation/playback_clock.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

// The line in a strip w x h: a 3-pixel track (5 while active) along the
// bottom in white at 30%, the progress over it, and while active a knob of
// radius 7 kept fully inside the strip.
void paintEdgeLine(cairo_t* cr, double width, double height, double progress, bool active, double primaryRed,
                   double primaryGreen, double primaryBlue);

class VideoEdgeSeekBar : public Gtk::DrawingArea {
public:
    static constexpr int kHeight = 24;

    VideoEdgeSeekBar(PlaybackClock& clock, const AppLocalizations& l10n);
    ~VideoEdgeSeekBar() override;

    // The drag position, else the clock's position.
    PlaybackDuration shownPosition() const;
    bool active() const { return _dragPosition.has_value() || _hover; }
    const std::optional<PlaybackDuration>& dragPosition() const { return _dragPosition; }
    // What assistive technologies read: "0:42 / 3:05".
    std::string valueText() const;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_enter_notify_event(GdkEventCrossing* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;

private:
    bool hasDuration() const;
    void refresh();
    void seek(PlaybackDuration target);
    void onDrag(double x);
    void onDragEnd();

    PlaybackClock& _clock;
    std::optional<PlaybackDuration> _dragPosition;
    bool _hover = false;
    bool _dragging = false;
    GtkGesture* _drag = nullptr;
    double _dragStartX = 0;
    sigc::connection _clockChanged;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    friend void edgeDragBegin(GtkGestureDrag*, double, double, gpointer);
    friend void edgeDragUpdate(GtkGestureDrag*, double, double, gpointer);
    friend void edgeDragEnd(GtkGestureDrag*, double, double, gpointer);
    friend void edgeDragCancel(GtkGesture*, GdkEventSequence*, gpointer);
};

}  // namespace bramet
