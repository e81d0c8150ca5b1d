/*
 * Joins the parts of a chord into its symbol, renames that symbol for display, and copies, hashes
 * and maps the parts. The display form starts from toString, so the order in which the parts are
 * joined there matters to both.
 */
#include "features/songs/domain/models/musical_chord.hpp"

#include "core/utils/record_ops.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {

namespace {

// A missing key and a null both read as none, but a value of another type makes get throw.
std::optional<std::string> optionalFromJson(const nlohmann::json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

// Root C#, variation m, extension 7 and bass G# give C#m7/G#; absent parts leave no gap.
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
    // The transposition is 0, so the call is used for its naming in the given notation and
    // accidentals.
    return ChordTransposer::transposeChord(toString(), 0, notation, accidentals);
}

// The initializers go by position, so their order must follow the field declarations in
// MusicalChord.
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
    return HashBuilder().add(root).add(variation).add(extension).add(alterations).add(bassNote).value();
}

nlohmann::json MusicalChord::toMap() const {
    return RecordJson()
        .field("root", root)
        .field("variation", variation)
        .field("extension", extension)
        .field("alterations", alterations)
        .field("bassNote", bassNote)
        .json();
}

MusicalChord MusicalChord::fromMap(const nlohmann::json& map) {
    // Braced initializers run left to right, so "root" is read first and a map without it throws
    // before the other parts are looked up.
    return MusicalChord{
        map.at("root").get<std::string>(),
        optionalFromJson(map, "variation"),
        optionalFromJson(map, "extension"),
        optionalFromJson(map, "alterations"),
        optionalFromJson(map, "bassNote"),
    };
}

}  // namespace bramet
