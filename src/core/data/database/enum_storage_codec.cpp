#include "core/data/database/enum_storage_codec.hpp"

#include "core/logging/app_logger.hpp"

namespace bramet {

namespace {
void warnUnknown(std::string_view text, std::string_view what, std::string_view fallback) {
    AppLogger::warning("Unknown stored " + std::string(what) + " \"" + std::string(text) + "\", read as " +
                           std::string(fallback),
                       "Storage");
}
}  // namespace

std::optional<ChordNotation> chordNotationFromStorageOrNull(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    if (*text == "latin") return ChordNotation::latin;
    if (*text == "nashville") return ChordNotation::nashville;
    if (*text == "roman") return ChordNotation::roman;
    if (*text == "german") return ChordNotation::german;
    // "letters" is how per-version settings store every letter-name notation.
    if (*text != "angloSaxon" && *text != "letters") warnUnknown(*text, "ChordNotation", "angloSaxon");
    return ChordNotation::angloSaxon;
}

std::optional<InstrumentMode> instrumentModeFromStorageOrNull(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    if (*text == "guitar") return InstrumentMode::guitar;
    if (*text == "ukulele") return InstrumentMode::ukulele;
    if (*text == "bass") return InstrumentMode::bass;
    if (*text != "keyboard") warnUnknown(*text, "InstrumentMode", "keyboard");
    return InstrumentMode::keyboard;
}

std::optional<PreferredAccidentals> accidentalsFromStorageOrNull(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    if (*text == "sharp") return PreferredAccidentals::sharp;
    if (*text == "flat") return PreferredAccidentals::flat;
    if (*text != "auto") warnUnknown(*text, "PreferredAccidentals", "auto");
    return PreferredAccidentals::automatic;
}

AppColorPalette colorPaletteFromStorage(std::optional<std::string_view> text) {
    return enumFromStorage<AppColorPalette>(text).value_or(AppColorPalette::bramet);
}

AppFontFamily fontFamilyFromStorage(std::optional<std::string_view> text) {
    return enumFromStorage<AppFontFamily>(text).value_or(AppFontFamily::atkinsonHyperlegible);
}

ScoreMediaKind scoreMediaKindFromStorage(std::string_view text) {
    return *enumFromStorage<ScoreMediaKind>(text);
}

}  // namespace bramet
