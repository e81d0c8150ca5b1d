/*
 * Gives a score's display settings their whole-record operations: a changed copy, a hash, a
 * readable text and a JSON object. Each of the four lists the same fourteen fields in the same
 * order, so a new field has to be added to all of them. None changes the object it is called on;
 * copyWith builds a new one, and the others feed the fields to a builder and return its result.
 */
#include "features/scores/domain/models/score_settings.hpp"

#include "core/utils/record_ops.hpp"

namespace bramet {

ScoreSettings ScoreSettings::copyWith(const Changes& c) const {
    // Every field comes from its own change, applied to the present value. The names must follow
    // the declaration order, as designated initialisers require. A field left out here would start
    // from its default in the copy instead of being carried over.
    return {
        .scoreId = c.scoreId.apply(scoreId),
        .fontSize = c.fontSize.apply(fontSize),
        .transposeOffset = c.transposeOffset.apply(transposeOffset),
        .showChords = c.showChords.apply(showChords),
        .showChordDiagrams = c.showChordDiagrams.apply(showChordDiagrams),
        .preferredAccidentals = c.preferredAccidentals.apply(preferredAccidentals),
        .chordNotation = c.chordNotation.apply(chordNotation),
        .instrumentMode = c.instrumentMode.apply(instrumentMode),
        .capo = c.capo.apply(capo),
        .autoscrollSpeed = c.autoscrollSpeed.apply(autoscrollSpeed),
        .bpm = c.bpm.apply(bpm),
        .fitToScreen = c.fitToScreen.apply(fitToScreen),
        .pdfContinuous = c.pdfContinuous.apply(pdfContinuous),
        .updatedAt = c.updatedAt.apply(updatedAt),
    };
}

std::size_t ScoreSettings::hash() const {
    // updatedAt goes in as well, so the hash covers the time of the change and not just the
    // visible choices.
    return HashBuilder()
        .add(scoreId)
        .add(fontSize)
        .add(transposeOffset)
        .add(showChords)
        .add(showChordDiagrams)
        .add(preferredAccidentals)
        .add(chordNotation)
        .add(instrumentMode)
        .add(capo)
        .add(autoscrollSpeed)
        .add(bpm)
        .add(fitToScreen)
        .add(pdfContinuous)
        .add(updatedAt)
        .value();
}

std::string ScoreSettings::toString() const {
    return RecordText("ScoreSettings")
        .field("scoreId", scoreId)
        .field("fontSize", fontSize)
        .field("transposeOffset", transposeOffset)
        .field("showChords", showChords)
        .field("showChordDiagrams", showChordDiagrams)
        .field("preferredAccidentals", preferredAccidentals)
        .field("chordNotation", chordNotation)
        .field("instrumentMode", instrumentMode)
        .field("capo", capo)
        .field("autoscrollSpeed", autoscrollSpeed)
        .field("bpm", bpm)
        .field("fitToScreen", fitToScreen)
        .field("pdfContinuous", pdfContinuous)
        .field("updatedAt", updatedAt)
        .str();
}

nlohmann::json ScoreSettings::toJson() const {
    // The keys are literals, so renaming a member leaves the JSON as it was, while changing a key
    // changes what its readers find.
    return RecordJson()
        .field("scoreId", scoreId)
        .field("fontSize", fontSize)
        .field("transposeOffset", transposeOffset)
        .field("showChords", showChords)
        .field("showChordDiagrams", showChordDiagrams)
        .field("preferredAccidentals", preferredAccidentals)
        .field("chordNotation", chordNotation)
        .field("instrumentMode", instrumentMode)
        .field("capo", capo)
        .field("autoscrollSpeed", autoscrollSpeed)
        .field("bpm", bpm)
        .field("fitToScreen", fitToScreen)
        .field("pdfContinuous", pdfContinuous)
        .field("updatedAt", updatedAt)
        .json();
}

}  // namespace bramet
