#pragma once

// The reading setup in effect for the song on screen: sizes, transposition,
// naming, what is shown, fit, tempo and paging. Immutable value; any thread.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/utils/given.hpp"
#include "core/domain/score_enums.hpp"

namespace bramet {

struct ViewerSettings {
    double fontSize = 16.0;  // logical pixels of the lyrics; other sizes derive from it
    int transposeOffset = 0;
    bool showChords = true;
    PreferredAccidentals preferredAccidentals = PreferredAccidentals::automatic;
    ChordNotation chordNotation = ChordNotation::angloSaxon;  // always the app default
    InstrumentMode instrumentMode = InstrumentMode::keyboard;
    int capo = 0;
    std::optional<double> autoscrollSpeed;  // none reads as 1
    std::optional<int> bpm;
    bool showSectionHeaders = true;
    bool showChorusBar = true;
    bool showMetadata = true;
    bool showChordDiagrams = true;
    bool pinChordDiagrams = false;
    bool fitToScreen = false;
    std::optional<bool> pdfContinuous;  // none follows the app default
    std::optional<double> fittedFontSize;
    bool fitOverflows = false;
    bool chordDiagramsClosed = false;  // closed for this version during this run
    std::optional<ChordNotation> degrees;     // nashville or roman; none shows letters
    std::optional<ChordNotation> degreesOwn;  // the version's own choice; angloSaxon is "letters"
    NashvilleMinor nashvilleMinor = NashvilleMinor::relative;
    std::optional<std::string> nashvilleKey;  // filled in by the sheet for rendering only

    bool showsChordDiagrams() const { return showChordDiagrams && !chordDiagramsClosed; }

    // Omitted members keep their value; optional ones can be given as none.
    struct Changes {
        Given<double> fontSize;
        Given<int> transposeOffset;
        Given<bool> showChords;
        Given<PreferredAccidentals> preferredAccidentals;
        Given<ChordNotation> chordNotation;
        Given<InstrumentMode> instrumentMode;
        Given<int> capo;
        Given<std::optional<double>> autoscrollSpeed;
        Given<std::optional<int>> bpm;
        Given<bool> showSectionHeaders;
        Given<bool> showChorusBar;
        Given<bool> showMetadata;
        Given<bool> showChordDiagrams;
        Given<bool> pinChordDiagrams;
        Given<bool> fitToScreen;
        Given<std::optional<bool>> pdfContinuous;
        Given<std::optional<double>> fittedFontSize;
        Given<bool> fitOverflows;
        Given<bool> chordDiagramsClosed;
        Given<std::optional<ChordNotation>> degrees;
        Given<std::optional<ChordNotation>> degreesOwn;
        Given<NashvilleMinor> nashvilleMinor;
        Given<std::optional<std::string>> nashvilleKey;
    };
    ViewerSettings copyWith(const Changes& changes) const;

    bool operator==(const ViewerSettings&) const = default;
    std::size_t hash() const;
    std::string toString() const;
    // Keys are the field names; a missing or mistyped member reads as its default.
    nlohmann::json toJson() const;
    static ViewerSettings fromJson(const nlohmann::json& json);

    // Every field with its name, in order: the list behind the hash and the
    // text and JSON forms (and, on a mutable record, the JSON reading).
    template <typename Visit>
    void forEachField(Visit&& visit) const {
        fields(*this, visit);
    }

private:
    template <typename Self, typename Visit>
    static void fields(Self& self, Visit& visit) {
        visit("fontSize", self.fontSize);
        visit("transposeOffset", self.transposeOffset);
        visit("showChords", self.showChords);
        visit("preferredAccidentals", self.preferredAccidentals);
        visit("chordNotation", self.chordNotation);
        visit("instrumentMode", self.instrumentMode);
        visit("capo", self.capo);
        visit("autoscrollSpeed", self.autoscrollSpeed);
        visit("bpm", self.bpm);
        visit("showSectionHeaders", self.showSectionHeaders);
        visit("showChorusBar", self.showChorusBar);
        visit("showMetadata", self.showMetadata);
        visit("showChordDiagrams", self.showChordDiagrams);
        visit("pinChordDiagrams", self.pinChordDiagrams);
        visit("fitToScreen", self.fitToScreen);
        visit("pdfContinuous", self.pdfContinuous);
        visit("fittedFontSize", self.fittedFontSize);
        visit("fitOverflows", self.fitOverflows);
        visit("chordDiagramsClosed", self.chordDiagramsClosed);
        visit("degrees", self.degrees);
        visit("degreesOwn", self.degreesOwn);
        visit("nashvilleMinor", self.nashvilleMinor);
        visit("nashvilleKey", self.nashvilleKey);
    }
};

}  // namespace bramet

template <>
struct std::hash<bramet::ViewerSettings> {
    std::size_t operator()(const bramet::ViewerSettings& v) const { return v.hash(); }
};
