/*
 * Asks a vibration backend once what it can do, then turns each beat into a vibration or a light
 * tap. `probe()` fills the capability flags, `beat()` picks the pulse from them, and a failure in
 * `vibrateOnce()` clears `_available`. The coroutines take a weak copy of `_alive` before their
 * first wait and test it afterwards, since the object may be destroyed in between.
 */
#include "core/services/metronome_haptics.hpp"

#include "core/logging/app_logger.hpp"
#include "core/providers/app_providers.hpp"
#include "core/utils/error_text.hpp"

namespace bramet {

namespace {
constexpr std::string_view kMetronomeHapticsTag = "MetronomeHaptics";
}

MetronomeHaptics::MetronomeHaptics(std::shared_ptr<VibrationBackend> backend, TimerSource& timers,
                                   std::function<void()> fallbackPulse)
    : _backend(std::move(backend)), _timers(timers), _fallbackPulse(std::move(fallbackPulse)) {}

MetronomeHaptics::~MetronomeHaptics() {
    *_alive = false;
}

Task<> MetronomeHaptics::prepare() {
    if (_probed) return readyTask();
    if (_running) return *_running;
    auto probing = probe();
    // A backend that answers at once lets `probe()` finish inside the call above. Its own reset of
    // `_running` has then already happened, and storing the task now would leave a finished one
    // behind.
    if (!_probed) _running = probing;  // concurrent callers share this one
    return probing;
}

Task<> MetronomeHaptics::probe() {
    std::weak_ptr<bool> alive = _alive;
    // A local copy keeps the backend alive across the waits even if this object goes away.
    auto backend = _backend;
    bool available = false;
    bool amplitude = false;
    std::string failure;
    try {
        available = co_await backend->hasVibrator();
        if (available) amplitude = co_await backend->hasAmplitudeControl();
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (alive.expired()) co_return;
    if (failure.empty()) {
        _available = available;
        _amplitudeControl = amplitude;
        AppLogger::debug(std::string("Metronome vibration: available=") + (available ? "true" : "false") +
                             ", amplitude=" + (amplitude ? "true" : "false"),
                         kMetronomeHapticsTag);
    } else {
        AppLogger::warning("Metronome vibration unavailable, falling back to HapticFeedback: " + failure, kMetronomeHapticsTag);
        _available = false;
        _amplitudeControl = false;
    }
    // Set after a failure too, so a failed probe is not repeated and later beats are light taps.
    _probed = true;
    _running.reset();
}

void MetronomeHaptics::beat(bool accent) {
    if (!_probed || !_available) {
        ++_lightTaps;
        if (_fallbackPulse) _fallbackPulse();
        return;
    }
    // With amplitude control an accent is 38 ms at 255 and a plain beat 16 ms at 110. Without it
    // only length tells them apart, 34 ms against 12 ms.
    int duration = _amplitudeControl ? (accent ? 38 : 16) : (accent ? 34 : 12);
    int amplitude = _amplitudeControl ? (accent ? 255 : 110) : -1;
    // The task is dropped on purpose: `vibrateOnce()` catches the backend's errors itself, so the
    // beat never waits for the device.
    vibrateOnce(duration, amplitude);
}

Task<> MetronomeHaptics::vibrateOnce(int duration, int amplitude) {
    std::weak_ptr<bool> alive = _alive;
    auto backend = _backend;
    std::string failure;
    try {
        co_await backend->vibrate(duration, amplitude);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (failure.empty() || alive.expired()) co_return;
    // Every later beat is a light tap for the rest of the run; this one gets none.
    _available = false;
    AppLogger::warning("Metronome vibration failed, falling back to HapticFeedback: " + failure, kMetronomeHapticsTag);
}

Task<> MetronomeHaptics::testPulse() {
    std::weak_ptr<bool> alive = _alive;
    co_await prepare();
    if (alive.expired()) co_return;
    beat(true);
    // The completer turns the timer's callback into a task this coroutine can await; the callback
    // holds its own copy.
    Completer<void> waited;
    auto gap = waited.task();
    _testTimer = _timers.startOneShot(testPulseGap, [waited]() mutable { waited.complete(); });
    co_await gap;
    if (alive.expired()) co_return;
    beat(false);
}

const Provider<MetronomeHaptics> metronomeHapticsProvider{"metronomeHaptics", [](ProviderScope& scope) {
                                                              return std::make_shared<MetronomeHaptics>(
                                                                  std::make_shared<PluginVibrationBackend>(),
                                                                  scope.get(timerSourceProvider));
                                                          }};

}  // namespace bramet
