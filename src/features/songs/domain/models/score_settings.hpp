#pragma once

// The viewer settings stored for one version (or for one song of a setlist,
// see SetlistSettingsKey). An absent setting means the viewer's default
// applies. Plain value.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/utils/given.hpp"
#include "core/domain/score_enums.hpp"

namespace bramet {

struct ScoreSettings {
    std::string scoreId;  // a version uuid or a setlist settings key
    std::optional<double> fontSize;
    std::optional<int> transposeOffset;  // semitones
    std::optional<bool> showChords;
    std::optional<bool> showChordDiagrams;
    std::optional<PreferredAccidentals> preferredAccidentals;
    std::optional<ChordNotation> chordNotation;
    std::optional<InstrumentMode> instrumentMode;
    std::optional<int> capo;  // fret
    std::optional<double> autoscrollSpeed;
    std::optional<int> bpm;
    std::optional<bool> fitToScreen;
    std::optional<bool> pdfContinuous;  // pages as one strip instead of page by page
    std::chrono::system_clock::time_point updatedAt;

    // Any setting may be cleared by giving none.
    struct Changes {
        Given<std::string> scoreId;
        Given<std::optional<double>> fontSize;
        Given<std::optional<int>> transposeOffset;
        Given<std::optional<bool>> showChords;
        Given<std::optional<bool>> showChordDiagrams;
        Given<std::optional<PreferredAccidentals>> preferredAccidentals;
        Given<std::optional<ChordNotation>> chordNotation;
        Given<std::optional<InstrumentMode>> instrumentMode;
        Given<std::optional<int>> capo;
        Given<std::optional<double>> autoscrollSpeed;
        Given<std::optional<int>> bpm;
        Given<std::optional<bool>> fitToScreen;
        Given<std::optional<bool>> pdfContinuous;
        Given<std::chrono::system_clock::time_point> updatedAt;
    };
    ScoreSettings copyWith(const Changes& changes) const;

    bool operator==(const ScoreSettings&) const = default;
    std::size_t hash() const;
    std::string toString() const;
    nlohmann::json toJson() const;

    // Every field with its name, in order: the list behind the hash and the
    // text and JSON forms.
    template <typename Visit>
    void forEachField(Visit&& visit) const {
        visit("scoreId", scoreId);
        visit("fontSize", fontSize);
        visit("transposeOffset", transposeOffset);
        visit("showChords", showChords);
        visit("showChordDiagrams", showChordDiagrams);
        visit("preferredAccidentals", preferredAccidentals);
        visit("chordNotation", chordNotation);
        visit("instrumentMode", instrumentMode);
        visit("capo", capo);
        visit("autoscrollSpeed", autoscrollSpeed);
        visit("bpm", bpm);
        visit("fitToScreen", fitToScreen);
        visit("pdfContinuous", pdfContinuous);
        visit("updatedAt", updatedAt);
    }
};

}  // namespace bramet

template <>
struct std::hash<bramet::ScoreSettings> {
    std::size_t operator()(const bramet::ScoreSettings& v) const { return v.hash(); }
};
