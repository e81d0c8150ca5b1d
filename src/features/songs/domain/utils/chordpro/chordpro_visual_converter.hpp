#pragma once

// The editor's visual text and inline ChordPro. In the visual text every
// chord stands in brackets on a line of its own, at the column of the
// syllable below it; in ChordPro it sits inside the lyric. Comments show as
// "{Chorus}" in the visual text. Lines are split at LF only (a CR stays at
// the end of its line); columns count UTF-16 code units. Pure; any thread.

#include <string>
#include <string_view>

#include "core/text/regex.hpp"

namespace bramet {

std::string visualToChordPro(std::string_view visual);
std::string chordProToVisual(std::string_view chordPro);

// A line of bracket groups and blanks only (and not blank).
bool isChordLine(std::string_view line);
bool isChordLine(std::u16string_view line);

// A line that starts with a directive.
const text::Regex& directivePattern();
// The chord grammar for chords inside running text (ChordRegex::visualPattern).
const text::Regex& visualChordPattern();

}  // namespace bramet
