#pragma once

// Enumerations of versions, settings and links, stored by member name.
// enumName/enumFromName/enumText/enumFromStorage come from enum_names.hpp.

#include <array>
#include <optional>
#include <string_view>

#include "core/utils/enum_names.hpp"

namespace bramet {

// Instrument of the chord diagrams (viewer setting).
enum class InstrumentMode { keyboard, guitar, ukulele, bass };
// Sharps or flats in chord names; `automatic` is stored as "auto".
enum class PreferredAccidentals { automatic, sharp, flat };
enum class ChordNotation { angloSaxon, latin, nashville, roman, german };
enum class NashvilleMinor { tonic, relative };

// Stored form of a version's content kind (scores.content_type).
enum class ScoreContentType { pdf, text, unloaded };
// Kind of a version as version menus and filters show it; never stored.
enum class ScoreContentKind { pdf, text, unloaded };
// Field the library list is sorted by (app_settings.sort_by).
enum class ScoreSortField { title, artist, date, number };
// Kind of a song's link to a recording (song_media_links.kind).
enum class ScoreMediaKind { youtube, youtubeMusic, spotify, appleMusic, localAudio, other };
// Instrument a version is written for (scores.instrument).
enum class VersionInstrument { chords, guitar, bass, ukulele, voice };

template <>
struct EnumNames<InstrumentMode> {
    static constexpr std::string_view typeName = "InstrumentMode";
    static constexpr std::array<std::string_view, 4> names{"keyboard", "guitar", "ukulele", "bass"};
    static constexpr InstrumentMode fallback = InstrumentMode::keyboard;
};
template <>
struct EnumNames<PreferredAccidentals> {
    static constexpr std::string_view typeName = "PreferredAccidentals";
    static constexpr std::array<std::string_view, 3> names{"auto", "sharp", "flat"};
    static constexpr PreferredAccidentals fallback = PreferredAccidentals::automatic;
};
template <>
struct EnumNames<ChordNotation> {
    static constexpr std::string_view typeName = "ChordNotation";
    static constexpr std::array<std::string_view, 5> names{"angloSaxon", "latin", "nashville", "roman", "german"};
    static constexpr ChordNotation fallback = ChordNotation::angloSaxon;
};
template <>
struct EnumNames<NashvilleMinor> {
    static constexpr std::string_view typeName = "NashvilleMinor";
    static constexpr std::array<std::string_view, 2> names{"tonic", "relative"};
    static constexpr NashvilleMinor fallback = NashvilleMinor::tonic;
};
template <>
struct EnumNames<ScoreContentType> {
    static constexpr std::string_view typeName = "ScoreContentType";
    static constexpr std::array<std::string_view, 3> names{"pdf", "text", "unloaded"};
    // An unknown stored type loads nothing rather than misreading the row.
    static constexpr ScoreContentType fallback = ScoreContentType::unloaded;
};
template <>
struct EnumNames<ScoreContentKind> {
    static constexpr std::string_view typeName = "ScoreContentKind";
    static constexpr std::array<std::string_view, 3> names{"pdf", "text", "unloaded"};
};
template <>
struct EnumNames<ScoreSortField> {
    static constexpr std::string_view typeName = "ScoreSortField";
    static constexpr std::array<std::string_view, 4> names{"title", "artist", "date", "number"};
    static constexpr ScoreSortField fallback = ScoreSortField::title;
};
template <>
struct EnumNames<ScoreMediaKind> {
    static constexpr std::string_view typeName = "ScoreMediaKind";
    static constexpr std::array<std::string_view, 6> names{"youtube",    "youtubeMusic", "spotify",
                                                           "appleMusic", "localAudio",   "other"};
    static constexpr ScoreMediaKind fallback = ScoreMediaKind::other;
};
template <>
struct EnumNames<VersionInstrument> {
    // No fallback: an unknown stored instrument means "no instrument".
    static constexpr std::string_view typeName = "VersionInstrument";
    static constexpr std::array<std::string_view, 5> names{"chords", "guitar", "bass", "ukulele", "voice"};
};

// The member of exactly that stored name, or none for none or any other text.
constexpr std::optional<VersionInstrument> versionInstrumentFromStorage(std::optional<std::string_view> stored) {
    if (!stored) return std::nullopt;
    return enumFromName<VersionInstrument>(*stored);
}

// Fretboard flags of a diagram instrument: bass is fretted but takes no capo.
constexpr bool isFretted(InstrumentMode mode) { return mode != InstrumentMode::keyboard; }
constexpr bool usesCapo(InstrumentMode mode) {
    return mode == InstrumentMode::guitar || mode == InstrumentMode::ukulele;
}

}  // namespace bramet
