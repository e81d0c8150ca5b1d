#pragma once

// Chord text shared by another app as an unsaved song for the editor. Text
// shared by the Ultimate Guitar app (bracketed section labels) is read as
// its markup and opens the editor with the hint that asks for the song's
// link; other chord sheets go through the chords-over-lyrics reading first.
// Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "features/songs/domain/models/score_draft.hpp"
#include "core/domain/score_enums.hpp"

namespace bramet {

// The song's name that plain chord text gives in its first lines: one or
// two short lines of words ("Title", then "Artist" or "by Artist"; or
// "Title - Artist" alone) set apart by a blank line from chords and lyrics.
// No title when the text starts otherwise; `rest` is the text after them.
struct SharedTextHeading {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::string rest;
};
SharedTextHeading sharedTextHeading(std::string_view text);

// None when the text holds no chord line. The title and artist come from the
// text's header directives, else from its heading.
std::optional<ScoreDraft> sharedTextToDraft(std::string_view text, std::optional<InstrumentMode> defaultMode);

}  // namespace bramet
