#pragma once

// Stored enumeration names back to members. Texts compare exactly, with case.
// None of these fails: a text that names no member gives the fallback member
// and logs a warning, so one bad row never fails a read. Any thread.

#include <optional>
#include <string>
#include <string_view>

#include "core/domain/app_appearance.hpp"
#include "core/utils/enum_names.hpp"
#include "core/domain/score_enums.hpp"

namespace bramet {

// "latin", "nashville", "roman", "german" give those; any other text gives
// angloSaxon (the settings mapper stores "letters" for it); none gives none.
std::optional<ChordNotation> chordNotationFromStorageOrNull(std::optional<std::string_view> text);
// "guitar", "ukulele", "bass" give those; any other text keyboard; none none.
std::optional<InstrumentMode> instrumentModeFromStorageOrNull(std::optional<std::string_view> text);
// "sharp", "flat" give those; any other text auto; none none.
std::optional<PreferredAccidentals> accidentalsFromStorageOrNull(std::optional<std::string_view> text);
// A member name, else bramet (also for none).
AppColorPalette colorPaletteFromStorage(std::optional<std::string_view> text);
// A member name, else atkinsonHyperlegible (also for none).
AppFontFamily fontFamilyFromStorage(std::optional<std::string_view> text);
// A member name, else other.
ScoreMediaKind scoreMediaKindFromStorage(std::string_view text);

}  // namespace bramet
