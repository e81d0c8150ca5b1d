#pragma once

// Patterns of ASCII tablature shared with the chord-sheet conversion and web
// import. TabStaff::parseBlock and TabStaff::systems are defined beside them.

#include "core/text/regex.hpp"
#include "features/songs/domain/models/tab_staff.hpp"

namespace bramet {

// A string line: optional note-letter label, then the opening "|" as the
// last character of the match; group 1 is the label.
const text::Regex& tabStringLinePattern();

// A count line ("1 & 2 & 3 +"): blanks, digits, "&", "+" and "." only, with
// at least one digit and at least one "&" or "+".
const text::Regex& tabCountLinePattern();

}  // namespace bramet
