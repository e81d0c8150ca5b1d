/*
 * Turns a chord split into root, optional parts and bass note into text, a hash or JSON, and back
 * from JSON. The plain text is also the input for the display form, which ChordTransposer
 * produces.
 */
#include "features/scores/domain/models/musical_chord.hpp"

#include "features/scores/domain/utils/chord_transposer.hpp"

namespace bramet {

namespace {

void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// A missing part mixes in a constant, so every part keeps its own step in the hash.
std::size_t hashOptional(const std::optional<std::string>& value) {
    return value ? std::hash<std::string>{}(*value) : 0x51ed27;
}

nlohmann::json optionalToJson(const std::optional<std::string>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// A missing key and an explicit null both mean absent; a value of another type makes get throw.
std::optional<std::string> optionalFromJson(const nlohmann::json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

// The parts are joined in a fixed order without separators, except the slash before the bass: C,
// m, 7, b5 and Gb give "Cm7b5/Gb".
std::string MusicalChord::toString() const {
    std::string out = root;
    if (variation) out += *variation;
    if (extension) out += *extension;
    if (alterations) out += *alterations;
    if (bassNote) {
        out += '/';
        out += *bassNote;
    }
    return out;
}

std::string MusicalChord::toDisplayString(ChordNotation notation, PreferredAccidentals accidentals) const {
    // The zero shift leaves the pitch alone, so only notation and accidentals affect the result.
    return ChordTransposer::transposeChord(toString(), 0, notation, accidentals);
}

// The values are matched by position, so their order here must follow the declaration order of the
// fields.
MusicalChord MusicalChord::copyWith(const MusicalChordChanges& changes) const {
    return MusicalChord{
        changes.root.apply(root),
        changes.variation.apply(variation),
        changes.extension.apply(extension),
        changes.alterations.apply(alterations),
        changes.bassNote.apply(bassNote),
    };
}

std::size_t MusicalChord::hash() const {
    std::size_t seed = std::hash<std::string>{}(root);
    combine(seed, hashOptional(variation));
    combine(seed, hashOptional(extension));
    combine(seed, hashOptional(alterations));
    combine(seed, hashOptional(bassNote));
    return seed;
}

// Absent parts are written as null, so all five keys are present; fromMap reads null back as
// absent.
nlohmann::json MusicalChord::toMap() const {
    return nlohmann::json{
        {"root", root},
        {"variation", optionalToJson(variation)},
        {"extension", optionalToJson(extension)},
        {"alterations", optionalToJson(alterations)},
        {"bassNote", optionalToJson(bassNote)},
    };
}

MusicalChord MusicalChord::fromMap(const nlohmann::json& map) {
    return MusicalChord{
        map.at("root").get<std::string>(),
        optionalFromJson(map, "variation"),
        optionalFromJson(map, "extension"),
        optionalFromJson(map, "alterations"),
        optionalFromJson(map, "bassNote"),
    };
}

}  // namespace bramet
