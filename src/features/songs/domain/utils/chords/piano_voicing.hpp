#pragma once

// Places the tones of a chord on a drawn keyboard of two or three octaves.
// Positions count semitones from the C at the left edge of the keyboard.
// Static and pure; any thread.

#include <optional>
#include <vector>

namespace bramet {

class PianoVoicing {
public:
    // 2, or 3 when the highest voiced tone lies above semitone 23. With a bass
    // the chord is voiced an octave up, leaving the lowest octave to the bass.
    static int octavesFor(int rootPitchClass, const std::vector<int>& intervals, std::optional<int> bassPitchClass);

    // Ascending distinct positions of the chord tones, folded down by octaves
    // until they fit the keyboard. The bass note itself is not listed: callers
    // draw it apart, and pass a bass only when it differs from the root.
    static std::vector<int> voicedSemitones(int rootPitchClass, const std::vector<int>& intervals,
                                            std::optional<int> bassPitchClass);
};

}  // namespace bramet
