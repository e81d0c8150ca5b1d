#pragma once

// Chord text shared by another app as an unsaved song for the editor. Text
// shared by the Ultimate Guitar app (bracketed section labels) is read as
// its markup and opens the editor with the hint that asks for the song's
// link; other chord sheets go through the chords-over-lyrics reading first.
// Pure; any thread.

#include <optional>
#include <string_view>

#include "features/songs/domain/models/score_draft.hpp"
#include "core/domain/score_enums.hpp"

namespace bramet {

// None when the text holds no chord line.
std::optional<ScoreDraft> sharedTextToDraft(std::string_view text, std::optional<InstrumentMode> defaultMode);

}  // namespace bramet
