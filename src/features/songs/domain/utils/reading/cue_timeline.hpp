#pragma once

// Follow mode with listen cues: a piecewise-linear mapping between playback
// time and scroll offset through anchors built from the version's cues.
// Offsets are logical pixels of the viewer's scroll range. Pure, any thread.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/songs/domain/models/chordpro_document.hpp"
#include "features/songs/domain/models/listen_cue.hpp"

namespace bramet {

// At playback time `time` the view should stand at scroll offset `offset`.
struct CueAnchor {
    double offset = 0;
    std::chrono::microseconds time{0};

    bool operator==(const CueAnchor&) const = default;
};

// Top scroll offset of a document line by index, or none (the viewer's line
// tops).
using LineTopLookup = std::function<std::optional<double>(int line)>;

// Anchors in non-decreasing order of both time and offset: (0, zero), one
// per usable cue, and a last one at the duration. A cue anchors its line's
// top less `lead` (the viewer passes a quarter of the viewport), kept within
// [previous offset, end offset]; a cue whose line has no top, or that lies
// past the duration, gives no anchor. A duration of zero or less gives the
// first anchor only.
std::vector<CueAnchor> cuePoints(const std::vector<ListenCue>& cues, std::chrono::microseconds duration,
                                 const LineTopLookup& lineTop, double lead, double endOffset);

// The offset at playback time `position`, interpolated between anchors.
double offsetForCues(const std::vector<CueAnchor>& anchors, std::chrono::microseconds position);

// The playback time of scroll offset `offset`, interpolated between anchors
// and rounded to whole microseconds.
std::chrono::microseconds positionForCues(const std::vector<CueAnchor>& anchors, double offset);

// The text shown for a cue's line: trimmed, then cut to 40 UTF-16 units.
std::string cueText(std::string_view text);

// The cue text of a document line: its directive text when it has one,
// otherwise its segments' texts joined (chords dropped).
std::string cueTextOfLine(const ChordProLine& line);

}  // namespace bramet
