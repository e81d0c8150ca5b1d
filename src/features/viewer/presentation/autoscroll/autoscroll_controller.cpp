/*
 * Scrolls the sheet on a chain of short timers, either at a speed worked out from the song's
 * length or following a playing recording. Following is a mode on top of autoscrolling:
 * _autoscrolling keeps the ticks coming and _following decides what a tick does. Clock changes can
 * start or end following, and a drag made while following becomes a seek when it ends. Timer,
 * clock and seek callbacks first lock a weak pointer to _alive, as they may fire late.
 */
#include "features/viewer/presentation/autoscroll/autoscroll_controller.hpp"

#include <algorithm>
#include <cmath>

#include "features/songs/domain/utils/reading/autoscroll_motion.hpp"
#include "features/songs/domain/utils/reading/follow_scroll.hpp"
#include "features/listening/presentation/playback_clock.hpp"

namespace bramet {

namespace {
constexpr std::chrono::milliseconds kTick{16};
constexpr std::chrono::milliseconds kFollowAnimation{300};
// At one tick per 16 ms, about 80 ms without real movement.
constexpr int kPdfStallsAtEnd = 5;
}  // namespace

AutoscrollController::AutoscrollController(Inputs inputs) : _in(std::move(inputs)) {}

AutoscrollController::~AutoscrollController() {
    *_alive = false;
    _clockConnection.disconnect();
}

void AutoscrollController::play() {
    // Reported before the checks, so a play that is then refused is reported too.
    _in.featureUsed();
    auto* surface = _in.surface();
    if (!_in.active() || !surface || !surface->ready()) return;
    _stalls = 0;
    // When no speed can be worked out, the previous base speed stays in use.
    if (auto speed = autoscrollBaseSpeed(surface->extent(), _in.songSeconds())) _baseSpeed = speed;
    _autoscrolling = true;
    _in.onStateChanged();
    _in.onAutoscrollChanged(true);
    // Makes the first tick count one period instead of the whole time since an earlier run.
    _lastTick.reset();
    schedule();
}

void AutoscrollController::pause() {
    const bool wasRunning = _autoscrolling;
    _autoscrolling = false;
    // With both flags cleared, a drag still under way finds nothing to commit when it ends, so
    // pausing never leads to a seek.
    _dragging = false;
    _following = false;
    _followAnimating = false;
    _followAnimation.reset();
    _seekPreview.set(std::nullopt);
    _timer.reset();
    _in.onStateChanged();
    if (wasRunning) _in.onAutoscrollChanged(false);
}

void AutoscrollController::toggle() {
    if (_following) {
        // Set before pause, and kept so that a clock change does not bring following straight
        // back. It is lifted when playback starts anew, when the duration is lost, or by the next
        // toggle with a playing clock.
        _followDismissed = true;
        pause();
        return;
    }
    if (!_autoscrolling) {
        auto* surface = _in.surface();
        const bool pdf = surface && surface->isPdf();
        if ((!pdf && _in.fitsWithoutScrolling()) || (pdf && _in.pagedPdf())) return;
        // A playing recording is followed if possible; plain autoscroll is the fallback.
        if (clockPlayingKnown()) {
            _followDismissed = false;
            if (enterFollow()) return;
        }
        play();
        return;
    }
    pause();
}

// Resets the same state as pause but does not call onStateChanged.
void AutoscrollController::stop() {
    const bool wasRunning = _autoscrolling;
    _timer.reset();
    _followAnimation.reset();
    _autoscrolling = false;
    _following = false;
    _followAnimating = false;
    _dragging = false;
    _seekPreview.set(std::nullopt);
    if (wasRunning) _in.onAutoscrollChanged(false);
}

// Applies toggle's test to a run already going, for when the content comes to fit or the PDF
// becomes paged.
void AutoscrollController::pauseIfCannotRun() {
    if (!_autoscrolling) return;
    auto* surface = _in.surface();
    const bool pdf = surface && surface->isPdf();
    if ((!pdf && _in.fitsWithoutScrolling()) || (pdf && _in.pagedPdf())) pause();
}

// Ticks are chained one-shots, so a tick that returns without calling this ends the loop.
void AutoscrollController::schedule() {
    std::weak_ptr<bool> alive = _alive;
    _timer = _in.timers.startOneShot(kTick, [this, alive] {
        if (!alive.lock()) return;
        tick();
    });
}

void AutoscrollController::tick() {
    _timer.reset();
    auto* surface = _in.surface();
    if (!_in.active() || !_autoscrolling || !surface || !surface->ready()) return;
    const PlaybackDuration now = _in.now();
    // Never less than one period: the timer is never early, and a clock read
    // between two quick timers must not stall the sheet.
    const PlaybackDuration elapsed = std::max<PlaybackDuration>(_lastTick ? now - *_lastTick : PlaybackDuration(kTick),
                                                                PlaybackDuration(kTick));
    // Updated even on ticks that do not scroll, so the time spent dragging or drawing is not made
    // up in one jump afterwards.
    _lastTick = now;
    if (_dragging || _in.drawing()) {
        schedule();
        return;
    }
    if (_following) {
        followTick(*surface);
        if (_autoscrolling) schedule();
        return;
    }
    // The step grows with the elapsed time: a tick 50 ms after the last one moves the sheet by 50
    // ms worth, so late timers do not slow it down.
    const double step = autoscrollStep(_baseSpeed, _in.speedFactor(), elapsed);
    if (!surface->isPdf()) {
        const double next = surface->position() + step;
        if (next >= surface->extent()) {
            surface->jumpTo(surface->extent());
            pause();
            return;
        }
        surface->jumpTo(next);
    } else {
        const double before = surface->position();
        surface->jumpTo(before + step);
        // The end of a PDF is recognised by the lack of movement, not by its extent. With a step
        // of 2, moving less than 1 counts as a stall; five in a row pause, and one good step
        // starts the count again.
        if (surface->position() - before < step / 2) {
            if (++_stalls >= kPdfStallsAtEnd) {
                pause();
                return;
            }
        } else {
            _stalls = 0;
        }
    }
    schedule();
}

bool AutoscrollController::hasDuration() const {
    // A duration of zero or less counts as unknown.
    return _clock && _clock->duration() && *_clock->duration() >= PlaybackDuration(1);
}

bool AutoscrollController::clockPlayingKnown() const {
    auto* surface = _in.surface();
    if (surface && surface->isPdf()) return false;
    return _clock && _clock->playing() && hasDuration();
}

void AutoscrollController::attachClock(PlaybackClock* clock) {
    _clockConnection.disconnect();
    _clock = clock;
    // The clock's present state is the baseline, so one that is already playing does not count as
    // started at its next change. The clock is not owned: attach null before it goes away.
    _clockWasPlaying = clock && clock->playing();
    _clockHadDuration = hasDuration();
    if (clock) {
        _clockConnection = clock->signalChanged().connect([this, alive = std::weak_ptr<bool>(_alive)] {
            if (alive.lock()) onClockChanged();
        });
    }
}

void AutoscrollController::onClockChanged() {
    if (!_clock) return;
    const bool playing = _clock->playing();
    const bool duration = hasDuration();
    const bool started = playing && !_clockWasPlaying;
    const bool stopped = !playing && _clockWasPlaying;
    const bool gained = duration && !_clockHadDuration;
    // Stored before anything below can call out, so a nested change is compared with the new
    // state.
    _clockWasPlaying = playing;
    _clockHadDuration = duration;
    if (!duration) {
        _followDismissed = false;
        if (_following) pause();
        return;
    }
    // The play session counts autoscroll only while the recording plays.
    if (_following && started) _in.onAutoscrollChanged(true);
    if (_following && stopped) _in.onAutoscrollChanged(false);
    if (started) _followDismissed = false;
    // Playback may start before the duration is known. Following is then refused at the start and
    // tried again when the duration arrives.
    if (started || gained) maybeEnterFollow();
}

void AutoscrollController::maybeEnterFollow() {
    if (!_following && !_followDismissed && clockPlayingKnown()) enterFollow();
}

bool AutoscrollController::enterFollow() {
    auto* surface = _in.surface();
    if (!surface || surface->isPdf() || !_in.active()) return false;
    if (_in.fitsWithoutScrolling()) return false;
    if (!surface->ready() || surface->extent() <= 0) return false;
    // The tick loop is already running, so switching the mode is enough.
    if (_autoscrolling) {
        _following = true;
        _in.onStateChanged();
        return true;
    }
    // Set ahead of play so that its callbacks already see the following state; taken back if play
    // refuses.
    _following = true;
    play();
    if (!_autoscrolling) _following = false;
    return _following;
}

void AutoscrollController::followTick(AutoscrollSurface& surface) {
    // Waits during an animation or a seek; otherwise a tick would pull the sheet towards a
    // position that is about to change.
    if (!_clock || !hasDuration() || !_clock->playing() || _followAnimating || _seekInFlight) return;
    const double target = offsetForPosition(_clock->estimatedPosition(), *_clock->duration(), surface.extent());
    const double gap = target - surface.position();
    if (std::abs(gap) < 0.1) return;
    // A gap larger than the view is crossed by one animation. Smaller ones close by a fifth per
    // tick: 100 becomes 80, then 64, until under 0.1 the sheet rests.
    if (std::abs(gap) > surface.viewportHeight()) {
        _followAnimating = true;
        surface.animateTo(target, kFollowAnimation);
        std::weak_ptr<bool> alive = _alive;
        // Runs as long as the animation and then lets ticks correct the position again.
        _followAnimation = _in.timers.startOneShot(kFollowAnimation, [this, alive] {
            if (alive.lock()) _followAnimating = false;
        });
        return;
    }
    surface.jumpTo(surface.position() + gap * 0.2);
}

std::optional<PlaybackDuration> AutoscrollController::positionAt(const AutoscrollSurface& surface) const {
    if (!_clock || !_clock->duration()) return std::nullopt;
    return positionForOffset(*_clock->duration(), surface.position(), surface.extent());
}

void AutoscrollController::setDragging(bool dragging) {
    if (dragging == _dragging) return;
    // Read before _dragging changes, since it asks whether the drag now ending was made while
    // following.
    const bool seeking = _following && _dragging;
    _dragging = dragging;
    if (!dragging && seeking) commitSeek();
}

void AutoscrollController::dragMoved() {
    if (!_following || !_dragging) return;
    auto* surface = _in.surface();
    if (surface) _seekPreview.set(positionAt(*surface));
}

void AutoscrollController::commitSeek() {
    // Cleared first, so the preview goes away even when no seek follows.
    _seekPreview.set(std::nullopt);
    auto* surface = _in.surface();
    if (!surface || !_clock || !_clock->duration() || *_clock->duration() <= PlaybackDuration::zero()) return;
    auto position = positionAt(*surface);
    if (!position) return;
    // Raised before the request and held until it is done, which keeps followTick from moving the
    // sheet back to the old position meanwhile.
    _seekInFlight = true;
    auto seek = _clock->seekTo(*position);
    std::weak_ptr<bool> alive = _alive;
    // Cleared whether the seek succeeded or not (a failure reaches the task error hook).
    seek.onDone([this, alive] {
        if (alive.lock()) _seekInFlight = false;
    });
}

}  // namespace bramet
