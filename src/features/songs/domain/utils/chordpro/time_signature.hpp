#pragma once

// Time signatures as the editor, the directives and the metronome use them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramet {

// "06 / 8" gives "6/8"; a numerator outside 1..32 or a denominator that is
// not a power of two up to 32 gives none.
std::optional<std::string> normalizeTimeSignature(std::optional<std::string_view> text);

// The beats of one bar, each as a length in metronome beats: compound eighths
// are grouped in threes, other odd eighths end on a beat of 1.5.
std::optional<std::vector<double>> metronomeBeatsOf(std::optional<std::string_view> text);

}  // namespace bramet
