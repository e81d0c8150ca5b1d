/*
 * Loads chord shapes from JSON assets into one immutable data set per instrument and answers chord
 * lookups from them. load parses and validates a whole asset before storing it under the mutex;
 * readers take a shared pointer under the same mutex and then work without the lock. Roots and
 * basses are reduced to sharp names on the way, so lookups compare one spelling. lookup takes the
 * data's answer and merges in the song's own shape and the custom shapes, in the order on which
 * the index arithmetic of ChordDiagramMatch relies.
 */
#include "features/songs/domain/services/chord_diagram_repository.hpp"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "core/logging/app_logger.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chords/chord_quality.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/chords/chord_notation_system.hpp"

namespace bramet {

namespace {

using nlohmann::json;

// Indexed by the pitch class that getPitchClass returns.
const auto& kSharpNames = ChordNotationSystem::angloSaxon.sharpNotes;

[[noreturn]] void diagramFormatError(const std::string& message) {
    throw ChordAssetError(ChordAssetErrorType::invalidFormat, message);
}

// The reference points into the given object and lives only as long as it does. A key that is
// present with a null value passes here; the callers' type checks reject it.
const json& required(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end()) diagramFormatError(fmt::format("missing \"{}\"", key));
    return *found;
}

// The data's slash entries ask for the bass by sharp name: m/Eb is stored as m/D#.
std::string normalizeSuffix(const std::string& suffix) {
    // Only the part after the first slash is respelled; a tail that names no pitch leaves the
    // suffix as written.
    const auto slash = suffix.find('/');
    if (slash == std::string::npos) return suffix;
    const auto pitch = ChordTransposer::getPitchClass(std::string_view(suffix).substr(slash + 1));
    if (!pitch) return suffix;
    return suffix.substr(0, slash + 1) + std::string(kSharpNames[*pitch]);
}

}  // namespace

struct ChordDiagramRepository::InstrumentChords {
    int strings = 6;
    // root name as written -> suffix -> non-empty voicings
    std::unordered_map<std::string, std::unordered_map<std::string, std::vector<ChordVoicing>>> chords;

    // Checks each level before reading into it and throws at the first mismatch, so a caller gets
    // a complete data set or none.
    static InstrumentChords fromJson(const json& document) {
        if (!document.is_object()) diagramFormatError("the top level must be an object");
        InstrumentChords data;
        const auto& strings = required(document, "strings");
        if (!strings.is_number_integer()) diagramFormatError("\"strings\" must be an integer");
        // Read as long long so that the range test comes before the narrowing to int.
        const auto count = strings.get<long long>();
        if (count < 1 || count > 24) diagramFormatError("\"strings\" is out of range");
        data.strings = static_cast<int>(count);
        // The tuning must be present as a list, but its content is not kept.
        if (!required(document, "tuning").is_array()) diagramFormatError("\"tuning\" must be a list");
        const auto& chords = required(document, "chords");
        if (!chords.is_object()) diagramFormatError("\"chords\" must be an object");
        for (const auto& [root, entries] : chords.items()) {
            if (!entries.is_array()) diagramFormatError(fmt::format("the entries of {} must be a list", root));
            // This creates the root's map even when no entry below yields a voicing, which is why
            // lookupDataset also tests for an empty map.
            auto& bySuffix = data.chords[root];
            for (const auto& entry : entries) {
                if (!entry.is_object()) diagramFormatError(fmt::format("an entry of {} is not an object", root));
                const auto& suffix = required(entry, "suffix");
                if (!suffix.is_string()) diagramFormatError("\"suffix\" must be a text");
                const auto& positions = required(entry, "positions");
                if (!positions.is_array()) diagramFormatError("\"positions\" must be a list");
                std::vector<ChordVoicing> voicings;
                voicings.reserve(positions.size());
                for (const auto& position : positions) voicings.push_back(ChordVoicing::fromJson(position));
                // An entry without positions is not stored, so a found suffix has at least one
                // voicing, and a later entry with the same suffix can still take the place.
                if (voicings.empty()) continue;
                // Of two entries with one suffix, the first wins.
                bySuffix.try_emplace(normalizeSuffix(suffix.get<std::string>()), std::move(voicings));
            }
        }
        return data;
    }
};

std::optional<FrettedInstrument> frettedInstrument(InstrumentMode mode) {
    switch (mode) {
        case InstrumentMode::guitar: return FrettedInstrument::guitar;
        case InstrumentMode::ukulele: return FrettedInstrument::ukulele;
        case InstrumentMode::keyboard:
        case InstrumentMode::bass: return std::nullopt;
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new mode is not handled.
    return std::nullopt;
}

// Derived from the other counts: 7 voicings with 2 custom ids and an authored shape leave 4 data
// shapes. This holds only while customShapeIds has exactly one id for each custom voicing at the
// end of the list.
int ChordDiagramMatch::datasetCount() const {
    return static_cast<int>(voicings.size()) - static_cast<int>(customShapeIds.size()) - (hasAuthored ? 1 : 0);
}

// With 7 voicings and 2 custom ids the custom shapes start at index 5.
int ChordDiagramMatch::customStart() const {
    return static_cast<int>(voicings.size()) - static_cast<int>(customShapeIds.size());
}

ChordDiagramFallback ChordDiagramMatch::fallback() const {
    // An exact slash match carries the same suffix in both fields and no dropped bass, so it
    // reports none.
    const bool simplified = requestedSuffix != usedSuffix;
    if (simplified && droppedBass) return ChordDiagramFallback::simplifiedQualityAndDroppedBass;
    if (simplified) return ChordDiagramFallback::simplifiedQuality;
    if (droppedBass) return ChordDiagramFallback::droppedBassNote;
    return ChordDiagramFallback::none;
}

// A shape id that is no longer offered falls through to the saved position. With an authored shape
// and 4 data shapes, position 9 is clamped to 3 and shifted to index 4.
int ChordDiagramMatch::indexFor(std::optional<int> position, std::optional<std::string_view> shapeId) const {
    if (voicings.empty()) return 0;
    if (shapeId) {
        auto found = std::find(customShapeIds.begin(), customShapeIds.end(), *shapeId);
        if (found != customShapeIds.end()) {
            return customStart() + static_cast<int>(found - customShapeIds.begin());
        }
    }
    const int count = datasetCount();
    // Without data shapes the upper bound below would be under 0, and std::clamp is undefined when
    // its bounds are reversed.
    if (!position || count <= 0) return 0;
    const int index = std::clamp(*position, 0, count - 1) + (hasAuthored ? 1 : 0);
    return std::clamp(index, 0, static_cast<int>(voicings.size()) - 1);
}

std::optional<std::string> ChordDiagramMatch::shapeIdAt(int index) const {
    const int k = index - customStart();
    if (k < 0 || k >= static_cast<int>(customShapeIds.size())) return std::nullopt;
    return customShapeIds[k];
}

// Undoes the shift of indexFor: with an authored shape, index 3 is saved as position 2, and
// position 2 leads back to index 3. Saving the shifted value would move the choice whenever the
// song's shape appears or goes.
std::optional<int> ChordDiagramMatch::savedFor(int index) const {
    if (hasAuthored && index == 0) return std::nullopt;
    if (index >= customStart()) return std::nullopt;
    // A negative index names no voicing at all.
    if (index < 0) return std::nullopt;
    return hasAuthored ? index - 1 : index;
}

std::string ChordDiagramMatch::toString() const {
    std::vector<std::string> shapes;
    for (const auto& voicing : voicings) shapes.push_back(voicing.toString());
    return fmt::format(
        "ChordDiagramMatch(voicings: [{}], root: {}, requestedSuffix: {}, usedSuffix: {}, droppedBass: {}, "
        "hasAuthored: {}, customShapeIds: [{}])",
        fmt::join(shapes, ", "), root, requestedSuffix, usedSuffix, droppedBass.value_or("none"), hasAuthored,
        fmt::join(customShapeIds, ", "));
}

ChordDiagramRepository::ChordDiagramRepository(std::shared_ptr<const AssetBundle> assets)
    : _assets(std::move(assets)) {}

ChordDiagramRepository::~ChordDiagramRepository() = default;

void ChordDiagramRepository::load(FrettedInstrument instrument) {
    if (isLoaded(instrument)) return;
    // Read and decode outside the lock: two overlapping loads both read, and the
    // later one stores an equal data set.
    const std::string text = _assets->loadString(assetPath(instrument));
    // Broken JSON is reported with the asset's path as invalidJson; well-formed JSON of the wrong
    // structure comes out of fromJson as invalidFormat.
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& error) {
        throw ChordAssetError(ChordAssetErrorType::invalidJson,
                              fmt::format("{} is not valid JSON: {}", assetPath(instrument), error.what()));
    }
    // Built completely before the lock is taken, so a throw leaves the slot untouched and the lock
    // covers only the pointer's assignment.
    auto data = std::make_shared<const InstrumentChords>(InstrumentChords::fromJson(document));
    std::lock_guard lock(_mutex);
    // The enum's value is the slot number, so it must stay below the array's size of 2.
    _data[static_cast<std::size_t>(instrument)] = std::move(data);
}

// Hands out a counted reference: the data set stays alive for its reader even if an overlapping
// load replaces the slot, and being const it needs no lock.
std::shared_ptr<const ChordDiagramRepository::InstrumentChords> ChordDiagramRepository::dataFor(
    FrettedInstrument instrument) const {
    std::lock_guard lock(_mutex);
    return _data[static_cast<std::size_t>(instrument)];
}

bool ChordDiagramRepository::isLoaded(FrettedInstrument instrument) const { return dataFor(instrument) != nullptr; }

int ChordDiagramRepository::stringCount(FrettedInstrument instrument) const {
    const auto data = dataFor(instrument);
    return data ? data->strings : 6;
}

// Different spellings of one pitch end as one name, "Eb" as "D#", because the table is asked by
// pitch class. Text that names no pitch gives none.
std::optional<std::string> ChordDiagramRepository::canonicalRoot(std::string_view root) {
    const auto pitch = ChordTransposer::getPitchClass(text::trim(root));
    if (!pitch) return std::nullopt;
    return std::string(kSharpNames[*pitch]);
}

std::optional<std::string> ChordDiagramRepository::preferenceKey(const MusicalChord& chord) {
    auto root = canonicalRoot(chord.root);
    if (!root) return std::nullopt;
    std::string suffix = ChordQuality::suffixOf(chord);
    // C major over G becomes "C/G". A bass that cannot be read is left out, so the key is then the
    // one of the chord without a bass.
    if (suffix == "major") suffix.clear();
    std::string key = *root + suffix;
    if (chord.bassNote) {
        if (auto bass = canonicalRoot(*chord.bassNote)) key += "/" + *bass;
    }
    return key;
}

// Tries the exact slash chord first, then the simpler suffixes in the order of the fallback chain;
// the first one found wins. The voicings are copied into the match, so it does not depend on the
// data set afterwards.
std::optional<ChordDiagramMatch> ChordDiagramRepository::lookupDataset(FrettedInstrument instrument,
                                                                       const MusicalChord& chord) const {
    const auto data = dataFor(instrument);
    if (!data) return std::nullopt;
    const auto root = canonicalRoot(chord.root);
    if (!root) return std::nullopt;
    const auto entry = data->chords.find(*root);
    if (entry == data->chords.end() || entry->second.empty()) return std::nullopt;
    const auto& bySuffix = entry->second;

    const std::string suffix = ChordQuality::suffixOf(chord);
    const std::optional<std::string> bass = chord.bassNote ? canonicalRoot(*chord.bassNote) : std::nullopt;
    if (bass) {
        // Must be spelled as normalizeSuffix stores it: a major chord over G asks for "/G", an "m"
        // chord over Eb for "m/D#".
        const std::string slashKey = (suffix == "major" ? std::string() : suffix) + "/" + *bass;
        if (auto found = bySuffix.find(slashKey); found != bySuffix.end()) {
            return ChordDiagramMatch{.voicings = found->second,
                                     .root = *root,
                                     .requestedSuffix = slashKey,
                                     .usedSuffix = slashKey};
        }
    }
    // From here on the bass is given up. It travels along in droppedBass so that fallback() can
    // report it, also when the suffix itself is found unchanged.
    for (const auto& candidate : ChordQuality::fallbackChain(suffix)) {
        if (auto found = bySuffix.find(candidate); found != bySuffix.end()) {
            return ChordDiagramMatch{.voicings = found->second,
                                     .root = *root,
                                     .requestedSuffix = suffix,
                                     .usedSuffix = candidate,
                                     .droppedBass = bass};
        }
    }
    // Logged only when the root has data but no suffix of the chain fits; an unloaded instrument
    // or unknown root returns earlier without a message.
    AppLogger::warning(fmt::format("Nessuna posizione per {}{} su {}", *root, suffix, enumName(instrument)),
                       "ChordDiagram");
    return std::nullopt;
}

std::optional<ChordDiagramMatch> ChordDiagramRepository::lookup(FrettedInstrument instrument,
                                                                const MusicalChord& chord,
                                                                const std::optional<ChordVoicing>& authored,
                                                                const CustomVoicings& custom) const {
    auto data = lookupDataset(instrument, chord);
    // Before loading, stringCount answers 6 for whatever instrument, so shapes cannot be checked
    // against the real number of strings and none are offered.
    if (!isLoaded(instrument)) return data;
    const auto strings = static_cast<std::size_t>(stringCount(instrument));
    // A shape needs one fret entry per string; one made for another string count is ignored rather
    // than shown.
    const bool useAuthored = authored && authored->frets.size() == strings;
    CustomVoicings kept;
    for (const auto& entry : custom) {
        if (entry.second.frets.size() == strings) kept.push_back(entry);
    }
    if (!useAuthored && kept.empty()) return data;
    std::optional<std::string> root = data ? std::optional(data->root) : canonicalRoot(chord.root);
    // A data match implies a readable root, so this returns none.
    if (!root) return data;

    ChordDiagramMatch match;
    match.root = *root;
    // The order of these insertions is the index scheme: authored, data, custom. Each custom
    // voicing is pushed together with its id to keep the two lists aligned for customStart and
    // shapeIdAt.
    if (useAuthored) match.voicings.push_back(*authored);
    if (data) match.voicings.insert(match.voicings.end(), data->voicings.begin(), data->voicings.end());
    for (const auto& [id, voicing] : kept) {
        match.voicings.push_back(voicing);
        match.customShapeIds.push_back(id);
    }
    match.hasAuthored = useAuthored;
    // Equal suffixes and an unset droppedBass make fallback() report none. With custom shapes
    // only, the data shapes still come first, so their simplifications are carried over.
    if (useAuthored || !data) {
        // The song's shape is the chord itself, whatever the data behind it simplified.
        match.requestedSuffix = ChordQuality::suffixOf(chord);
        match.usedSuffix = match.requestedSuffix;
    } else {
        match.requestedSuffix = data->requestedSuffix;
        match.usedSuffix = data->usedSuffix;
        match.droppedBass = data->droppedBass;
    }
    return match;
}

}  // namespace bramet
