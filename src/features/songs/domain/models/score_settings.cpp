/*
 * Copies viewer settings with chosen fields replaced, and derives the hash, text and JSON forms
 * from the one field list in forEachField, so a field missing there is missing from all three.
 */
#include "features/songs/domain/models/score_settings.hpp"

#include "core/utils/record_ops.hpp"

namespace bramet {

// Builds the result field by field instead of from a copy of *this, so a field left out here would
// silently get its default. Designated initializers must also keep the declaration order.
ScoreSettings ScoreSettings::copyWith(const Changes& c) const {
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

std::size_t ScoreSettings::hash() const { return fieldsHash(*this); }

std::string ScoreSettings::toString() const { return fieldsText("ScoreSettings", *this); }

nlohmann::json ScoreSettings::toJson() const { return fieldsJson(*this); }

}  // namespace bramet
