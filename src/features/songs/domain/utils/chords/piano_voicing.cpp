/*
 * Sizes the keyboard first and then places the tones: voicedSemitones calls octavesFor with its
 * own arguments and folds into that width. Both take the bass lift from liftFor, so the measured
 * tones are the placed ones.
 */
#include "features/songs/domain/utils/chords/piano_voicing.hpp"

#include <algorithm>

namespace bramet {

namespace {

int liftFor(std::optional<int> bassPitchClass) { return bassPitchClass ? 12 : 0; }

}  // namespace

int PianoVoicing::octavesFor(int rootPitchClass, const std::vector<int>& intervals,
                             std::optional<int> bassPitchClass) {
    const int lift = liftFor(bassPitchClass);
    int highest = 0;
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        const int position = rootPitchClass + lift + intervals[i];
        highest = i == 0 ? position : std::max(highest, position);
    }
    return highest > 23 ? 3 : 2;
}

std::vector<int> PianoVoicing::voicedSemitones(int rootPitchClass, const std::vector<int>& intervals,
                                               std::optional<int> bassPitchClass) {
    const int top = octavesFor(rootPitchClass, intervals, bassPitchClass) * 12;
    const int lift = liftFor(bassPitchClass);
    std::vector<int> positions;
    positions.reserve(intervals.size());
    for (int interval : intervals) {
        // With a bass, root 11 and interval 14 give 37; three octaves end at 36, so the tone folds
        // to 24 + 1 = 25.
        int position = rootPitchClass + interval + lift;
        // One step per octave is enough for any real interval; the modulo keeps
        // a nonsense interval list from looping long.
        if (position >= top) position = top - 12 + (position - top) % 12;
        positions.push_back(position);
    }
    // Folding can land on a position already taken; unique drops only equal neighbours, so the
    // sort must come first.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

}  // namespace bramet
