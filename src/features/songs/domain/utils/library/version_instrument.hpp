#pragma once

// The instrument a version is written for: its viewer instrument and the
// ways it is guessed (from a label, an Ultimate Guitar tab type or address).
// The enumeration and its stored names live with the score enums. Pure.

#include <optional>
#include <string>
#include <string_view>

#include "core/domain/score_enums.hpp"

namespace bramet {

// "VersionInstrument." and the member name.
std::string toString(VersionInstrument instrument);

// guitar, bass and ukulele have a viewer instrument; chords and voice none.
std::optional<InstrumentMode> instrumentModeOf(VersionInstrument instrument);

// The first word of the label that begins like an instrument word decides
// ("Chitarra e voce" is guitar, "Voce e chitarra" voice); none when no word does.
std::optional<VersionInstrument> versionInstrumentFromLabel(std::optional<std::string_view> label);

// "Bass Tabs" stores "bass", "Ukulele Chords" "ukulele"; every other tab type
// (the guitar ones included) stores nothing.
std::optional<std::string> versionInstrumentStorageForUgType(std::string_view tabType);

// bass or ukulele read from the last path segment of an Ultimate Guitar tab
// address ("...-bass-12345"); none for other hosts or segments.
std::optional<VersionInstrument> versionInstrumentFromUgUrl(std::optional<std::string_view> url);

}  // namespace bramet
