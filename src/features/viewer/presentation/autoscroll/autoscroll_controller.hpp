#pragma once

// Autoscroll and follow mode of the interactive viewer. One 16 ms timer
// moves the sheet (or a continuous PDF) down so the whole song passes in its
// length; in follow mode the same timer steers the sheet to the place of the
// linked recording instead. Each tick moves by the time since the last one
// (capped at 50 ms), so a late timer never slows the song. Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <sigc++/connection.h>

#include "core/providers/observable.hpp"
#include "core/providers/timer_source.hpp"

namespace bramet {

class PlaybackClock;
// Positions of the linked recording (the playback clock's unit).
using PlaybackDuration = std::chrono::microseconds;

// What autoscroll moves: the sheet's offset, or the PDF view's centre.
class AutoscrollSurface {
public:
    virtual ~AutoscrollSurface() = default;
    virtual bool isPdf() const = 0;
    // Text: laid out with a scroll position; PDF: opened and laid out.
    virtual bool ready() const = 0;
    // Text: the offset; PDF: the vertical centre of the view.
    virtual double position() const = 0;
    // Text: the maximum offset; PDF: the height of the document layout.
    virtual double extent() const = 0;
    virtual double viewportHeight() const = 0;
    virtual void jumpTo(double position) = 0;
    virtual void animateTo(double position, std::chrono::milliseconds duration) = 0;
};

class AutoscrollController {
public:
    struct Inputs {
        TimerSource& timers;
        std::function<PlaybackDuration()> now;                 // monotonic
        std::function<AutoscrollSurface*()> surface;           // none while nothing is shown
        std::function<bool()> active;
        std::function<double()> speedFactor;                   // 1.0 unset
        std::function<std::optional<int>()> songSeconds;
        std::function<bool()> fitsWithoutScrolling;
        std::function<bool()> pagedPdf;
        std::function<bool()> drawing = [] { return false; };
        std::function<void()> featureUsed = [] {};
        std::function<void(bool)> onAutoscrollChanged = [](bool) {};
        std::function<void()> onStateChanged = [] {};          // rebuild the island
    };

    explicit AutoscrollController(Inputs inputs);
    ~AutoscrollController();
    AutoscrollController(const AutoscrollController&) = delete;
    AutoscrollController& operator=(const AutoscrollController&) = delete;

    bool autoscrolling() const { return _autoscrolling; }
    bool following() const { return _following; }
    bool followDismissed() const { return _followDismissed; }
    const std::optional<double>& baseSpeed() const { return _baseSpeed; }
    bool timerRunning() const { return _timer != nullptr; }
    Observable<std::optional<PlaybackDuration>>& seekPreview() { return _seekPreview; }

    void play();
    void pause();
    void toggle();
    // The live playback stop: everything in time stops.
    void stop();

    // A drag of the sheet began or ended (ticks wait while it lasts; while
    // following, moving previews and the end seeks).
    void setDragging(bool dragging);
    bool dragging() const { return _dragging; }
    void dragMoved();

    void attachClock(PlaybackClock* clock);
    void maybeEnterFollow();
    bool enterFollow();
    // A text page turn while following moves the recording there.
    void commitSeek();

    // The fitted-sheet condition turned true, or a frame was built in paged mode.
    void pauseIfCannotRun();

private:
    bool clockPlayingKnown() const;
    bool hasDuration() const;
    void schedule();
    void tick();
    void followTick(AutoscrollSurface& surface);
    void onClockChanged();
    std::optional<PlaybackDuration> positionAt(const AutoscrollSurface& surface) const;

    Inputs _in;
    bool _autoscrolling = false;
    bool _following = false;
    bool _followDismissed = false;
    bool _followAnimating = false;
    bool _seekInFlight = false;
    bool _dragging = false;
    bool _clockWasPlaying = false;
    bool _clockHadDuration = false;
    int _stalls = 0;
    std::optional<double> _baseSpeed;
    std::optional<PlaybackDuration> _lastTick;
    std::unique_ptr<TimerHandle> _timer;
    std::unique_ptr<TimerHandle> _followAnimation;
    PlaybackClock* _clock = nullptr;
    sigc::connection _clockConnection;
    Observable<std::optional<PlaybackDuration>> _seekPreview{std::nullopt};
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
