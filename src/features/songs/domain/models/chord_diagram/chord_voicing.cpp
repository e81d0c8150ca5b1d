/*
 * Reads one chord position of a shape asset into a ChordVoicing and writes a voicing as text.
 * fromJson checks each member as it reads it, and every failed check goes through formatError, so
 * a caller sees one exception type for broken data. symbols turns the relative frets into absolute
 * ones, and compactForm and spokenForm only join what it returns.
 */
#include "features/songs/domain/models/chord_diagram/chord_voicing.hpp"

#include <algorithm>
#include <functional>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "core/utils/record_ops.hpp"

namespace bramet {

namespace {

using nlohmann::json;

[[noreturn]] void formatError(const std::string& message) {
    throw ChordAssetError(ChordAssetErrorType::invalidFormat, message);
}

// JSON integers only: 2.5 or "2" in a fret list is a broken asset, not a fret.
int intOf(const json& value, std::string_view what) {
    if (!value.is_number_integer()) formatError(fmt::format("\"{}\" must hold integers", what));
    const auto number = value.get<long long>();
    // The bound makes the cast to int lossless and keeps fret + baseFret - 1 in symbols far from
    // overflow: at most 1,999,999.
    if (number < -1'000'000 || number > 1'000'000) formatError(fmt::format("\"{}\" is out of range", what));
    return static_cast<int>(number);
}

// A missing optional list reads as empty, but a key that is present must hold a list, so a null
// fails even for "barres".
std::vector<int> intListOf(const json& object, std::string_view key, bool required) {
    auto found = object.find(std::string(key));
    if (found == object.end()) {
        if (required) formatError(fmt::format("position without \"{}\"", key));
        return {};
    }
    if (!found->is_array()) formatError(fmt::format("\"{}\" must be a list", key));
    std::vector<int> values;
    values.reserve(found->size());
    for (const auto& item : *found) values.push_back(intOf(item, key));
    return values;
}

}  // namespace

std::string_view assetPath(FrettedInstrument instrument) {
    switch (instrument) {
        case FrettedInstrument::guitar: return "assets/chords/guitar.json";
        case FrettedInstrument::ukulele: return "assets/chords/ukulele.json";
    }
    // Only a value outside the enumerators gets here; it maps to the guitar, like the enum's
    // fallback.
    return "assets/chords/guitar.json";
}

ChordVoicing ChordVoicing::fromJson(const json& position) {
    if (!position.is_object()) formatError("a position must be an object");
    ChordVoicing voicing;
    voicing.frets = intListOf(position, "frets", true);
    voicing.fingers = intListOf(position, "fingers", true);
    voicing.barres = intListOf(position, "barres", false);
    if (auto base = position.find("baseFret"); base != position.end()) voicing.baseFret = intOf(*base, "baseFret");
    if (auto capo = position.find("capo"); capo != position.end()) {
        if (!capo->is_boolean()) formatError("\"capo\" must be true or false");
        voicing.capo = capo->get<bool>();
    }
    return voicing;
}

// The result is relative to baseFret, not absolute: frets -1 1 3 with baseFret 5 give 3.
int ChordVoicing::highestFret() const {
    int highest = 0;
    for (int fret : frets) highest = std::max(highest, fret);
    return highest;
}

// Muted and open strings skip the baseFret shift. Frets -1 0 1 3 with baseFret 5 give x 0 5 7,
// since 3 + 5 - 1 = 7.
std::vector<std::string> ChordVoicing::symbols() const {
    std::vector<std::string> result;
    result.reserve(frets.size());
    for (int fret : frets) {
        if (fret < 0) result.emplace_back("x");
        else if (fret == 0) result.emplace_back("0");
        else result.push_back(std::to_string(fret + baseFret - 1));
    }
    return result;
}

std::string ChordVoicing::compactForm() const {
    std::string out;
    for (const auto& symbol : symbols()) {
        // Parentheses keep two-digit frets apart: x, 10, 12 give x(10)(12), where x1012 could be
        // read in several ways.
        if (symbol.size() >= 2) out += "(" + symbol + ")";
        else out += symbol;
    }
    return out;
}

std::string ChordVoicing::spokenForm() const { return fmt::format("{}", fmt::join(symbols(), " ")); }

std::string ChordVoicing::toString() const {
    return fmt::format("ChordVoicing(frets: [{}], fingers: [{}], baseFret: {}, barres: [{}], capo: {})",
                       fmt::join(frets, ", "), fmt::join(fingers, ", "), baseFret, fmt::join(barres, ", "), capo);
}

std::size_t hashValue(const ChordVoicing& voicing) {
    return HashBuilder()
        .add(voicing.frets)
        .add(voicing.fingers)
        .add(voicing.barres)
        .add(voicing.baseFret)
        .add(voicing.capo)
        .value();
}

}  // namespace bramet
