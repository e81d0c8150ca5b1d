#pragma once

// What the song field sheets compute, apart from their widgets: reading a
// key into root, mode and spelling; the duration fields and their total;
// the details rows and what "Apply" returns. Pure; any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain/score_enums.hpp"
#include "features/songs/domain/utils/chordpro/field_directives.hpp"

namespace bramet {

// The key sheet's choice: a root (pitch class, C = 0), minor or major, and
// whether it is spelled with flats.
struct KeySelection {
    std::optional<int> root;
    bool flats = false;
    bool minor = false;

    // Trimmed; the root read leniently, minor when it ends with "m", flats
    // when the rest holds a lower-case "b".
    static KeySelection read(std::string_view key);

    bool operator==(const KeySelection&) const = default;
};

// The sheet names keys in letters or in Latin names only: German shows as
// letters, and so do the number notations, which have no key names.
ChordNotation keySheetNotation(ChordNotation settingsNotation);
const std::array<std::string_view, 12>& keySheetNoteNames(ChordNotation notation, bool flats);
// The note name of the root, "m" after it when minor; empty without a root.
std::string keySheetResult(const KeySelection& selection, ChordNotation notation);

// The duration sheet's two fields for a given duration (none: both empty).
struct DurationFields {
    std::string minutes;
    std::string seconds;
};
DurationFields durationFieldsFor(std::optional<int> seconds);
// Whole seconds, or none: a blank field counts as 0, seconds must stay below
// 60, and a total of 0 is no duration.
std::optional<int> durationTotal(std::string_view minutes, std::string_view seconds);

// The eight time signatures offered as chips.
const std::array<std::string_view, 8>& timeSignaturePresets();

// One row of the details sheet as it stands when "Apply" is pressed.
struct DetailRow {
    std::string key;   // the standard or given key; empty for a row of the user's own
    bool custom = false;
    std::string name;  // the name typed for a row of the user's own
    std::string value;
};
const std::array<std::string_view, 7>& standardDetailKeys();
// The rows as records: names and values trimmed, rows without a name left out.
std::vector<DirectivePair> detailsFromRows(const std::vector<DetailRow>& rows);
// The standard keys that no row has as its key, in the standard order.
std::vector<std::string> detailKeysToOffer(const std::vector<DetailRow>& rows);

}  // namespace bramet
