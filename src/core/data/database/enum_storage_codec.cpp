/*
 * Reads stored names back into enum members by handing each text to enumFromStorage. The OrNull
 * readers pass an empty result on to the caller, while the palette and font readers put a fixed
 * member in its place.
 */
#include "core/data/database/enum_storage_codec.hpp"

namespace bramet {

std::optional<ChordNotation> chordNotationFromStorageOrNull(std::optional<std::string_view> text) {
    // "letters" is how per-version settings store every letter-name notation.
    if (text && *text == "letters") return ChordNotation::angloSaxon;
    return enumFromStorage<ChordNotation>(text);
}

std::optional<InstrumentMode> instrumentModeFromStorageOrNull(std::optional<std::string_view> text) {
    return enumFromStorage<InstrumentMode>(text);
}

std::optional<PreferredAccidentals> accidentalsFromStorageOrNull(std::optional<std::string_view> text) {
    return enumFromStorage<PreferredAccidentals>(text);
}

AppColorPalette colorPaletteFromStorage(std::optional<std::string_view> text) {
    return enumFromStorage<AppColorPalette>(text).value_or(AppColorPalette::bramet);
}

AppFontFamily fontFamilyFromStorage(std::optional<std::string_view> text) {
    return enumFromStorage<AppFontFamily>(text).value_or(AppFontFamily::atkinsonHyperlegible);
}

// The parameter is a plain view, so enumFromStorage gets a present text here; the dereference
// relies on it answering each present text with a member.
ScoreMediaKind scoreMediaKindFromStorage(std::string_view text) {
    return *enumFromStorage<ScoreMediaKind>(text);
}

}  // namespace bramet
