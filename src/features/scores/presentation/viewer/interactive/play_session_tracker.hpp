#pragma once

// What the viewer tells the open play session: the musician is still there,
// autoscroll and the metronome started or stopped. Play statistics come
// later; until then the session only counts what it was told (tests read
// it). Main thread only.

namespace bramet {

class PlaySessionTracker {
public:
    virtual ~PlaySessionTracker() = default;
    virtual void touch() { ++_touches; }
    virtual void setAutoscrolling(bool on) { _autoscrolling = on; }
    virtual void setMetronomeRunning(bool on) { _metronomeRunning = on; }

    int touches() const { return _touches; }
    bool autoscrolling() const { return _autoscrolling; }
    bool metronomeRunning() const { return _metronomeRunning; }

private:
    int _touches = 0;
    bool _autoscrolling = false;
    bool _metronomeRunning = false;
};

}  // namespace bramet
