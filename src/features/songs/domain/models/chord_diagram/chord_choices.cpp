/*
 * Turns the user's stored chord shape choices into the voicing to show. voicingFor runs the whole
 * chain: lookup gives the repository the chord's custom shapes, indexIn translates the stored
 * choice into an index of the resulting match, and the voicing at that index is returned. Custom
 * shapes and choices are found by the same preference key, so entries stored under another key
 * have no effect on the chord.
 */
#include "features/songs/domain/models/chord_diagram/chord_choices.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "features/songs/domain/utils/chords/custom_chord_shape_codec.hpp"

namespace bramet {

// Builds a new value by applying each change to the current field; this object stays as it was.
ChordChoices ChordChoices::copyWith(const ChordChoicesChanges& changes) const {
    return ChordChoices{
        .positions = changes.positions.apply(positions),
        .shapeChoices = changes.shapeChoices.apply(shapeChoices),
        .shapes = changes.shapes.apply(shapes),
    };
}

CustomVoicings ChordChoices::voicingsFor(std::optional<std::string_view> key) const {
    CustomVoicings result;
    if (!key) return result;
    // The maps compare with std::less<>, so a string_view is looked up without building a
    // std::string.
    auto found = shapes.find(*key);
    if (found == shapes.end()) return result;
    for (const auto& shape : found->second) {
        const auto frets = CustomChordShapeCodec::parseFrets(shape.frets);
        if (!frets) continue;
        // Fingers are parsed after the frets because the parser needs the number of frets.
        const auto fingers = CustomChordShapeCodec::parseFingers(shape.fingers, frets->size());
        result.emplace_back(shape.id, CustomChordShapeCodec::voicingOf(*frets, fingers));
    }
    return result;
}

std::optional<ChordDiagramMatch> ChordChoices::lookup(const ChordDiagramRepository& repository,
                                                      FrettedInstrument instrument, const MusicalChord& chord,
                                                      const std::optional<ChordVoicing>& authored) const {
    const auto key = ChordDiagramRepository::preferenceKey(chord);
    // A chord without a preference key is still looked up, only with no custom shapes.
    return repository.lookup(instrument, chord, authored,
                             voicingsFor(key ? std::optional<std::string_view>(*key) : std::nullopt));
}

int ChordChoices::indexIn(const ChordDiagramMatch& match, const MusicalChord& chord) const {
    const auto key = ChordDiagramRepository::preferenceKey(chord);
    // Without a key no choice can be found, so the first voicing is taken.
    if (!key) return 0;
    std::optional<int> position;
    if (auto found = positions.find(*key); found != positions.end()) position = found->second;
    // A view into the text held by shapeChoices, valid here because the map does not change during
    // the call. Position and shape id are both handed on, and indexFor settles which one counts.
    std::optional<std::string_view> shapeId;
    if (auto found = shapeChoices.find(*key); found != shapeChoices.end()) shapeId = found->second;
    return match.indexFor(position, shapeId);
}

std::optional<ChordVoicing> ChordChoices::voicingFor(const ChordDiagramRepository& repository,
                                                     FrettedInstrument instrument, const MusicalChord& chord,
                                                     const std::optional<ChordVoicing>& authored) const {
    const auto match = lookup(repository, instrument, chord, authored);
    // The emptiness test has to come first: indexIn may answer 0, which needs at least one
    // voicing. The index is only meaningful for this same match, since custom shapes are part of
    // it.
    if (!match || match->voicings.empty()) return std::nullopt;
    return match->voicings[static_cast<std::size_t>(indexIn(*match, chord))];
}

std::string ChordChoices::toString() const {
    std::vector<std::string> positionTexts, choiceTexts, shapeTexts;
    for (const auto& [key, position] : positions) positionTexts.push_back(fmt::format("{}: {}", key, position));
    for (const auto& [key, id] : shapeChoices) choiceTexts.push_back(fmt::format("{}: {}", key, id));
    for (const auto& [key, list] : shapes) {
        std::vector<std::string> items;
        for (const auto& shape : list) items.push_back(shape.toString());
        shapeTexts.push_back(fmt::format("{}: [{}]", key, fmt::join(items, ", ")));
    }
    // Doubled braces print one literal brace, so "{{{}}}" is a placeholder wrapped in braces. The
    // maps iterate in key order, which keeps the text the same for equal values.
    return fmt::format("ChordChoices(positions: {{{}}}, shapeChoices: {{{}}}, shapes: {{{}}})",
                       fmt::join(positionTexts, ", "), fmt::join(choiceTexts, ", "), fmt::join(shapeTexts, ", "));
}

}  // namespace bramet
