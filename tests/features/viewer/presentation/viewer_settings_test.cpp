/*
 * Pins the viewer settings as a plain value: its defaults, how copyWith changes it, and that
 * equality, hash and JSON all go by content. The tests start from a default record and work on
 * copies, so they share no state and need no order.
 */
#include "features/viewer/presentation/providers/viewer_settings.hpp"

#include <gtest/gtest.h>

#include <unordered_set>
#include <nlohmann/json.hpp>

namespace bramet::test {
namespace {

TEST(ViewerSettingsTest, DefaultsOfTheRecord) {
    ViewerSettings s;
    EXPECT_EQ(s.fontSize, 16.0);
    EXPECT_EQ(s.preferredAccidentals, PreferredAccidentals::automatic);
    EXPECT_EQ(s.instrumentMode, InstrumentMode::keyboard);
    EXPECT_EQ(s.nashvilleMinor, NashvilleMinor::relative);
    EXPECT_TRUE(s.showChords && s.showSectionHeaders && s.showChorusBar && s.showMetadata && s.showChordDiagrams);
    EXPECT_FALSE(s.pinChordDiagrams || s.fitToScreen || s.fitOverflows || s.chordDiagramsClosed);
    EXPECT_FALSE(s.autoscrollSpeed || s.bpm || s.pdfContinuous || s.fittedFontSize || s.degrees || s.degreesOwn ||
                 s.nashvilleKey);
}

TEST(ViewerSettingsTest, CopyWithKeepsOmittedFieldsAndClearsOptionals) {
    ViewerSettings s = ViewerSettings{}.copyWith({.fontSize = 20.0, .bpm = 96, .degrees = ChordNotation::roman});
    EXPECT_EQ(s.fontSize, 20.0);
    EXPECT_EQ(s.bpm, 96);
    // A field left out of the changes keeps its value, while one given as nullopt is cleared. The
    // two must stay distinct, or a bpm of 96 could never be removed.
    auto cleared = s.copyWith({.bpm = std::nullopt, .degrees = std::nullopt});
    EXPECT_EQ(cleared.bpm, std::nullopt);
    EXPECT_EQ(cleared.degrees, std::nullopt);
    EXPECT_EQ(cleared.fontSize, 20.0);
    EXPECT_EQ(s.copyWith({}), s);
}

TEST(ViewerSettingsTest, ValueEqualityHashAndForms) {
    ViewerSettings a = ViewerSettings{}.copyWith({.capo = 3, .nashvilleKey = std::string("G")});
    ViewerSettings b = ViewerSettings{}.copyWith({.capo = 3, .nashvilleKey = std::string("G")});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a, a.copyWith({.fitOverflows = true}));
    std::unordered_set<ViewerSettings> set{a, b};
    EXPECT_EQ(set.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this checks the
    // beginning and leaves the later fields open.
    EXPECT_EQ(a.toString().rfind("ViewerSettings(fontSize: 16.0, transposeOffset: 0, ", 0), 0u);
    EXPECT_EQ(a.toJson()["preferredAccidentals"], "auto");
    EXPECT_EQ(ViewerSettings::fromJson(a.toJson()), a);
    // A value of the wrong type or an unknown name falls back to that field's default without
    // spoiling the rest: the capo of 2 is still read.
    auto odd = ViewerSettings::fromJson({{"fontSize", "big"}, {"capo", 2}, {"degrees", "nonsense"}});
    EXPECT_EQ(odd, ViewerSettings{}.copyWith({.capo = 2}));
}

TEST(ViewerSettingsTest, DiagramsShowUnlessClosed) {
    ViewerSettings s;
    EXPECT_TRUE(s.showsChordDiagrams());
    EXPECT_FALSE(s.copyWith({.chordDiagramsClosed = true}).showsChordDiagrams());
    EXPECT_FALSE(s.copyWith({.showChordDiagrams = false}).showsChordDiagrams());
}

}  // namespace
}  // namespace bramet::test
