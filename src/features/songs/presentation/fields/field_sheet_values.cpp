/*
 * Converts between stored song values and what the field sheets show, without touching a widget.
 * Keys are read into a root, mode and spelling and written back as a note name; durations are
 * split into two fields and joined again under the same limits; detail rows become records. Bad
 * input yields an empty optional or an empty string, which the sheets use to refuse or disable an
 * action.
 */
#include "features/songs/presentation/fields/field_sheet_values.hpp"

#include <algorithm>
#include <charconv>

#include "core/text/text.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {

KeySelection KeySelection::read(std::string_view key) {
    const std::string trimmed = text::trim(key);
    KeySelection out;
    if (trimmed.empty()) return out;
    out.root = ChordTransposer::getPitchClass(trimmed);
    out.minor = trimmed.back() == 'm';
    // The final "m" is cut off before the spelling is judged. "Bbm" leaves "Bb", whose lower-case
    // "b" means flats; "Bm" leaves "B", which does not count as a flat because the search is
    // case-sensitive.
    const std::string_view rest = std::string_view(trimmed).substr(0, trimmed.size() - (out.minor ? 1 : 0));
    out.flats = rest.find('b') != std::string_view::npos;
    return out;
}

ChordNotation keySheetNotation(ChordNotation settingsNotation) {
    return settingsNotation == ChordNotation::latin ? ChordNotation::latin : ChordNotation::angloSaxon;
}

const std::array<std::string_view, 12>& keySheetNoteNames(ChordNotation notation, bool flats) {
    const ChordNotation shown = keySheetNotation(notation);
    return flats ? ChordTransposer::getFlatNotes(shown) : ChordTransposer::getSharpNotes(shown);
}

std::string keySheetResult(const KeySelection& selection, ChordNotation notation) {
    if (!selection.root) return {};
    // The remainder keeps the index inside the twelve names; a root must not be negative.
    std::string name(keySheetNoteNames(notation, selection.flats)[static_cast<std::size_t>(*selection.root % 12)]);
    if (selection.minor) name += 'm';
    return name;
}

DurationFields durationFieldsFor(std::optional<int> seconds) {
    if (!seconds) return {};
    const int total = std::max(0, *seconds);
    // The cap of 99 fits the two-digit field and is also the highest minute count durationTotal
    // accepts.
    const int minutes = std::min(total / 60, 99);
    const int rest = total % 60;
    // Seconds are padded to two digits, minutes are not: 65 seconds read as "1" and "05".
    return {std::to_string(minutes), (rest < 10 ? "0" : "") + std::to_string(rest)};
}

namespace {

// A blank field reads as 0; anything but plain digits (or too large) as none.
std::optional<int> fieldNumber(std::string_view field) {
    const std::string trimmed = text::trim(field);
    if (trimmed.empty()) return 0;
    int value = 0;
    const char* end = trimmed.data() + trimmed.size();
    auto [ptr, ec] = std::from_chars(trimmed.data(), end, value);
    // from_chars stops at the first character it cannot use, so the end check refuses "12a". It
    // does accept a minus sign, hence the check for negative values.
    if (ec != std::errc() || ptr != end || value < 0) return std::nullopt;
    return value;
}

}  // namespace

std::optional<int> durationTotal(std::string_view minutes, std::string_view seconds) {
    const auto m = fieldNumber(minutes);
    const auto s = fieldNumber(seconds);
    // The largest result is 99 * 60 + 59 = 5999 seconds.
    if (!m || !s || *s >= 60 || *m > 99) return std::nullopt;
    const int total = *m * 60 + *s;
    if (total == 0) return std::nullopt;
    return total;
}

const std::array<std::string_view, 8>& timeSignaturePresets() {
    static constexpr std::array<std::string_view, 8> kPresets{"4/4", "3/4", "2/4", "6/8", "12/8", "5/4", "7/8", "9/8"};
    return kPresets;
}

const std::array<std::string_view, 7>& standardDetailKeys() {
    static constexpr std::array<std::string_view, 7> kKeys{"composer", "lyricist",  "arranger", "album",
                                                           "year",     "copyright", "subtitle"};
    return kKeys;
}

std::vector<DirectivePair> detailsFromRows(const std::vector<DetailRow>& rows) {
    std::vector<DirectivePair> out;
    for (const auto& row : rows) {
        // The typed name counts just for the user's own rows; other rows go by their key. A row
        // with a name but an empty value is kept.
        std::string name = text::trim(row.custom ? row.name : row.key);
        if (name.empty()) continue;
        out.push_back({std::move(name), text::trim(row.value)});
    }
    return out;
}

std::vector<std::string> detailKeysToOffer(const std::vector<DetailRow>& rows) {
    std::vector<std::string> out;
    for (auto key : standardDetailKeys()) {
        const bool taken = std::any_of(rows.begin(), rows.end(), [&](const DetailRow& r) { return r.key == key; });
        if (!taken) out.emplace_back(key);
    }
    return out;
}

}  // namespace bramet
