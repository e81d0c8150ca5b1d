#pragma once

// A metronome beat as a short vibration where the device can vibrate, and as
// a light haptic tap otherwise. The device is asked once (concurrent
// `prepare` calls share the one probe); beats before the probe ends, and all
// beats after a vibration failed, are light taps. This desktop has no
// vibration service, so every beat is a light tap. Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/providers/provider_scope.hpp"
#include "core/providers/timer_source.hpp"
#include "core/utils/task.hpp"

namespace bramet {

class VibrationBackend {
public:
    virtual ~VibrationBackend() = default;
    virtual Task<bool> hasVibrator() = 0;
    virtual Task<bool> hasAmplitudeControl() = 0;
    // `amplitude` -1 asks for the device's default; 255 is the strongest used.
    virtual Task<> vibrate(int milliseconds, int amplitude) = 0;
};

// Over the platform's vibration service; this build has none, so both
// questions answer false.
class PluginVibrationBackend final : public VibrationBackend {
public:
    Task<bool> hasVibrator() override { co_return false; }
    Task<bool> hasAmplitudeControl() override { co_return false; }
    Task<> vibrate(int, int) override { co_return; }
};

class MetronomeHaptics {
public:
    static constexpr std::chrono::milliseconds testPulseGap{280};

    // `fallbackPulse` is the light haptic tap (none: the desktop's, which
    // only counts).
    MetronomeHaptics(std::shared_ptr<VibrationBackend> backend, TimerSource& timers,
                     std::function<void()> fallbackPulse = {});
    ~MetronomeHaptics();
    MetronomeHaptics(const MetronomeHaptics&) = delete;
    MetronomeHaptics& operator=(const MetronomeHaptics&) = delete;

    Task<> prepare();
    // One pulse, fire and forget; `accent` on the first beat of the bar.
    void beat(bool accent);
    // An accent pulse, 280 ms, a plain pulse.
    Task<> testPulse();

    bool probed() const { return _probed; }
    bool available() const { return _available; }
    // The light taps given so far (this desktop has no haptic motor).
    int lightTaps() const { return _lightTaps; }

private:
    Task<> probe();
    Task<> vibrateOnce(int duration, int amplitude);

    std::shared_ptr<VibrationBackend> _backend;
    TimerSource& _timers;
    std::function<void()> _fallbackPulse;
    bool _probed = false;
    bool _available = false;
    bool _amplitudeControl = false;
    int _lightTaps = 0;
    std::optional<Task<>> _running;
    std::unique_ptr<TimerHandle> _testTimer;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The app's one instance.
extern const Provider<MetronomeHaptics> metronomeHapticsProvider;

}  // namespace bramet
