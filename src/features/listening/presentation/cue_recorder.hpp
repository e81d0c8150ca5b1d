#pragma once

// The cues recorded for a song while it was listened to: pairs of a sheet
// line (its document index) and the time of the recording at that line, in
// recording order. The sheet's lines read it through the viewer's cue
// binding and show each line's time as a stamp. Main thread only.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <sigc++/signal.h>

namespace bramet {

class CueRecorder {
public:
    // (line, milliseconds)
    using Cue = std::pair<int, std::int64_t>;

    const std::vector<Cue>& cues() const { return _cues; }
    void setCues(std::vector<Cue> cues);
    void record(int line, std::int64_t ms);
    // The time of the first cue recorded for the line, or none.
    std::optional<std::int64_t> msOf(int line) const;

    sigc::signal<void()>& signalChanged() { return _changed; }

private:
    std::vector<Cue> _cues;
    sigc::signal<void()> _changed;
};

}  // namespace bramet
