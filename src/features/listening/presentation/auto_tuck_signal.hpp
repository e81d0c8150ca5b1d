#pragma once

// Tells the video panel to tuck itself away once the recording has played
// for 3 seconds without a pause: once per opened video (rearm() starts the
// count again). Pausing before that starts the count over on the next play.
// Main thread only.

#include <chrono>
#include <memory>

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "core/providers/timer_source.hpp"
#include "features/listening/presentation/playback_clock.hpp"

namespace bramet {

class AutoTuckSignal {
public:
    AutoTuckSignal(PlaybackClock& clock, TimerSource& timers, std::chrono::milliseconds delay = std::chrono::seconds(3));
    ~AutoTuckSignal();
    AutoTuckSignal(const AutoTuckSignal&) = delete;
    AutoTuckSignal& operator=(const AutoTuckSignal&) = delete;

    bool tucked() const { return _tucked; }
    // A new video: the count starts again, without telling anyone.
    void rearm();
    // Emitted when it tucks (the panel listens).
    sigc::signal<void()>& signalTucked() { return _tuckedSignal; }

private:
    void onClock();

    PlaybackClock& _clock;
    TimerSource& _timers;
    std::chrono::milliseconds _delay;
    bool _tucked = false;
    std::unique_ptr<TimerHandle> _timer;
    sigc::connection _listening;
    sigc::signal<void()> _tuckedSignal;
};

}  // namespace bramet
