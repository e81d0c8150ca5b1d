/*
 * Runs the beat loop and applies tempo changes. start() zeroes the beat count and restartClock()
 * the time base; tick() then shows the pulse, clicks if wanted, counts the beat and arms a
 * one-shot timer for the next tick. Tempo changes go through tempoChanged(), which saves, notifies
 * and, while running, restarts the clock but not the count.
 */
#include "features/viewer/presentation/metronome/metronome_controller.hpp"

#include "features/viewer/presentation/metronome/click_player.hpp"

namespace bramet {

namespace {
constexpr std::chrono::milliseconds kPulse{120};
constexpr double kAccentVolume = 1.0;
constexpr double kBeatVolume = 0.55;
}  // namespace

MetronomeFeedback nextMetronomeFeedback(MetronomeFeedback feedback) {
    // Silent and vibration both lead to sound, so a vibration value still finds its way back into
    // the cycle.
    return feedback == MetronomeFeedback::sound ? MetronomeFeedback::silent : MetronomeFeedback::sound;
}

MetronomeController::MetronomeController(Inputs inputs) : _in(std::move(inputs)) {}

MetronomeController::~MetronomeController() { *_alive = false; }

void MetronomeController::toggle() {
    if (_running) {
        stop();
    } else {
        start();
    }
}

void MetronomeController::start() {
    if (!_in.active()) return;
    _in.featureUsed();
    // Called before _running changes, so a listener that reads running() here still sees the old
    // value; onStateChanged comes after the flags are set. stop() keeps the same order.
    _in.onRunningChanged(true);
    _running = true;
    _pulse = false;
    _in.onStateChanged();
    _beats = 0;
    restartClock();
}

void MetronomeController::stop() {
    _in.onRunningChanged(false);
    _running = false;
    _pulse = false;
    _in.onStateChanged();
    _beatTimer.reset();
    _pulseTimer.reset();
}

void MetronomeController::restartClock() {
    _started = _in.now();
    // The schedule and _started share one zero point: tick() passes time since _started to the
    // schedule, so both are reset together.
    _schedule.reset();
    tick();
}

void MetronomeController::tick() {
    // Dropped first so that timerPending() is false if the next line ends the loop.
    _beatTimer.reset();
    if (!_running || !_in.active()) return;
    const auto beats = _in.barBeats();
    // In a bar of four, count 5 gives index 1, an unaccented beat. Without a bar the index stays
    // 0, so each beat has length 1.0 and the accent.
    const std::size_t index = beats.empty() ? 0 : static_cast<std::size_t>(_beats) % beats.size();
    const double length = beats.empty() ? 1.0 : beats[index];

    _pulse = true;
    _in.onStateChanged();
    if (_feedback == MetronomeFeedback::sound) {
        if (auto* click = _in.click(); click && click->ready()) {
            const double volume = index == 0 ? kAccentVolume : kBeatVolume;
            if (_lastVolume != volume) {
                click->setVolume(volume);
                _lastVolume = volume;
            }
            click->play();
        }
    }
    ++_beats;

    std::weak_ptr<bool> alive = _alive;
    // The weak pointer no longer locks once the controller is destroyed, so a late callback
    // returns before touching its members.
    _pulseTimer = _in.timers.startOneShot(kPulse, [this, alive] {
        if (!alive.lock() || !_running || !_in.active()) return;
        _pulse = false;
        _in.onStateChanged();
    });

    const TempoTime elapsed = _in.now() - _started;
    // Elapsed time is read after the listeners and the click have run, so the time they took
    // counts. A delay of 333.3 ms becomes a 334 ms timer.
    const TempoTime delay = _schedule.advance(beatLength(length, _in.tempo.bpm()), elapsed);
    // Timers count whole milliseconds: round up so a beat is never early.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay);
    _beatTimer = _in.timers.startOneShot(ms, [this, alive] {
        if (alive.lock()) tick();
    });
}

void MetronomeController::nextFeedback() {
    _feedback = nextMetronomeFeedback(_feedback);
    _in.onStateChanged();
}

void MetronomeController::tempoChanged() {
    _in.tempo.save();
    _in.onStateChanged();
    // The current beat plays at once and the bar goes on from it.
    if (_running) restartClock();
}

void MetronomeController::tapTempo() {
    auto bpm = _taps.tap(_in.now());
    if (!bpm) return;
    _in.tempo.setBpm(*bpm);
    tempoChanged();
}

void MetronomeController::adjustBpm(int step) {
    _in.tempo.setBpm(clampBpm(_in.tempo.bpm() + step));
    tempoChanged();
}

void MetronomeController::applyBpm(int bpm) {
    if (bpm <= 0) return;
    _in.tempo.setBpm(clampBpm(bpm));
    tempoChanged();
}

void MetronomeController::adjustSpeed(double step) {
    _in.tempo.setSpeedFactor(steppedSpeed(_in.tempo.speedFactor(), step));
    _in.tempo.save();
    // No clock restart: tick() reads the bpm, not the speed factor.
    _in.onStateChanged();
}

void MetronomeController::resetSpeed() {
    _in.tempo.setSpeedFactor(1.0);
    _in.tempo.save();
    _in.onStateChanged();
}

void MetronomeController::stopLivePlayback() {
    _taps.clear();
    if (_running) {
        stop();
    } else {
        _beatTimer.reset();
        _pulseTimer.reset();
        _pulse = false;
    }
}

}  // namespace bramet
