#pragma once

// The viewer's metronome and tempo controls: beats of the bar after the
// version's time signature, the first accented, scheduled against a
// monotonic stopwatch (lateness never adds up, never bursts); the pulse on
// the island's button; the click at 1.0 on accents and 0.55 otherwise (the
// volume is set only on a change); tap tempo, tempo steps and the autoscroll
// speed factor, each stored with the version's settings. Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/providers/timer_source.hpp"
#include "features/songs/domain/utils/reading/tempo_math.hpp"

namespace bramet {

class ClickPlayer;

enum class MetronomeFeedback { silent, vibration, sound };

// The next feedback of the cycle; vibration is left out on this desktop.
MetronomeFeedback nextMetronomeFeedback(MetronomeFeedback feedback);

// Where the tempo and the speed factor live: the viewer settings of the version.
class TempoSettings {
public:
    virtual ~TempoSettings() = default;
    virtual int bpm() const = 0;
    virtual void setBpm(int bpm) = 0;
    virtual double speedFactor() const = 0;
    virtual void setSpeedFactor(double factor) = 0;
    virtual void save() = 0;
};

class MetronomeController {
public:
    struct Inputs {
        TimerSource& timers;
        std::function<TempoTime()> now;  // monotonic
        TempoSettings& tempo;
        std::function<std::vector<double>()> barBeats;
        std::function<bool()> active;
        std::function<ClickPlayer*()> click = [] { return nullptr; };
        std::function<void()> onStateChanged = [] {};
        std::function<void(bool)> onRunningChanged = [](bool) {};  // the play session
        std::function<void()> featureUsed = [] {};
    };

    explicit MetronomeController(Inputs inputs);
    ~MetronomeController();
    MetronomeController(const MetronomeController&) = delete;
    MetronomeController& operator=(const MetronomeController&) = delete;

    bool running() const { return _running; }
    bool pulse() const { return _pulse; }
    int beatCounter() const { return _beats; }
    MetronomeFeedback feedback() const { return _feedback; }
    bool timerPending() const { return _beatTimer != nullptr; }

    void toggle();
    void start();
    void stop();
    void nextFeedback();
    void tapTempo();
    void adjustBpm(int step);
    // A tempo chosen in the tempo sheet (0 or less changes nothing).
    void applyBpm(int bpm);
    void adjustSpeed(double step);
    void resetSpeed();
    // The live playback stop: stops, clears the taps.
    void stopLivePlayback();

private:
    void restartClock();
    void tick();
    void tempoChanged();

    Inputs _in;
    bool _running = false;
    bool _pulse = false;
    int _beats = 0;
    MetronomeFeedback _feedback = MetronomeFeedback::silent;
    TempoTime _started{0};
    BeatSchedule _schedule;
    std::optional<double> _lastVolume;
    IslandTapTempo _taps;
    std::unique_ptr<TimerHandle> _beatTimer;
    std::unique_ptr<TimerHandle> _pulseTimer;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
