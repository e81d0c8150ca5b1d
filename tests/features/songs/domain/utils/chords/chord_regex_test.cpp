#include "features/songs/domain/utils/chords/chord_regex.hpp"

#include <gtest/gtest.h>

#include "core/text/text.hpp"

namespace bramet {
namespace {

TEST(ChordRegex, PatternsHaveTheSharedGrammarText) {
    EXPECT_EQ(ChordRegex::strictSource.size(), 375u);
    EXPECT_EQ(ChordRegex::visualSource.size(), 389u);
}

TEST(ChordRegex, StrictPatternSplitsTheSymbolInWrittenOrder) {
    struct Case { const char* chord; const char* groups[6]; };
    const Case cases[] = {
        {"Csus4", {"C", "sus", "4", "", "", ""}},
        {"Cdim7", {"C", "dim", "7", "", "", ""}},
        {"Cmaj7", {"C", "", "maj7", "", "", ""}},
        {"Cmin7", {"C", "min", "7", "", "", ""}},
        {"D7sus4", {"D", "", "7", "sus4", "", ""}},
        {"C(add9)", {"C", "", "", "(add9)", "", ""}},
        {"C7(b9)", {"C", "", "7", "", "(b9)", ""}},
        {"F#m7b5/E", {"F#", "m", "7", "", "b5", "E"}},
        {"N.C.", {"N.C.", "", "", "", "", ""}},
        {"Solm/Si", {"Sol", "m", "", "", "", "Si"}},
        {"E7alt", {"E", "", "7", "", "alt", ""}},
    };
    for (const auto& c : cases) {
        const std::u16string subject = text::toUtf16(c.chord);
        const auto m = ChordRegex::strictPattern().search(subject);
        ASSERT_TRUE(m) << c.chord;
        for (int g = 0; g < 6; ++g) EXPECT_EQ(m->str(g + 1), c.groups[g]) << c.chord << " group " << g + 1;
    }
    for (const char* bad : {"H7", "Cm(maj7)", "C/E/G", "Am ", "Intro", "C°"}) {
        EXPECT_FALSE(ChordRegex::strictPattern().test(std::string_view(bad))) << bad;
    }
}

TEST(ChordRegex, VisualPatternFindsChordsInRunningText) {
    const std::u16string line = text::toUtf16("[Intro: Am  G/B (C) Dsus4] Hello");
    std::vector<std::string> found;
    for (const auto& m : ChordRegex::visualPattern().all(line)) found.push_back(m.str());
    EXPECT_EQ(found, (std::vector<std::string>{"Am", "G/B", "C", "Dsus4"}));
}

}  // namespace
}  // namespace bramet
