/*
 * Pins the positions, sizes and texts that the chord line layout gives for known input, using a
 * fake measurer so that the expected numbers can be worked out by hand. Lines are parsed from
 * ChordPro or built directly, laid out through the fixture, and judged by the primitives and hits
 * in the resulting box. Word groups and single blocks are tested on their own before whole lines.
 * Settings and density are often changed halfway through a test and apply to the layouts after
 * that point. The last two tests cover caches that empty themselves once they have grown past a
 * limit.
 */
#include "features/viewer/presentation/layout/chord_line_layout.hpp"

#include <gtest/gtest.h>

#include "fake_text_measurer.hpp"
#include "features/viewer/presentation/layout/chips.hpp"
#include "features/viewer/presentation/layout/width_cache.hpp"
#include "layout_probe.hpp"

namespace bramet::test {
namespace {

// Every character is 8 pixels wide at font size 16.
struct ChordLineTest : ::testing::Test {
    // GoogleTest builds a new fixture for each test, so a test may change the density, language or
    // settings without putting them back.
    FakeLineContext f;
    ViewerSettings settings;

    LayoutBox lay(const ChordProLine& line, double width = 600, bool inChorus = false) {
        return layoutChordLine(ChordLineInput{&line, &settings, inChorus, nullptr, std::nullopt}, width, f.ctx);
    }
    // Writes each group as one string, with the chord in brackets before its text and "|" between
    // blocks: "be[G]fore" becomes "be|[G]fore". Annotations are left out, so "[*rit.]slowly" reads
    // as "slowly".
    std::vector<std::string> groupTexts(const std::string& chordPro) {
        std::vector<std::string> out;
        for (const auto& g : syllableGroups(lineOf(chordPro), settings, f.ctx)) {
            std::string joined;
            for (const auto& p : g) {
                if (!joined.empty()) joined += "|";
                if (p.segment.chord) joined += "[" + *p.segment.chord + "]";
                joined += p.segment.text;
            }
            out.push_back(joined);
        }
        return out;
    }
};

// "C" needs 8 + 8 + 4 + 6 = 26 pixels, which "Hello" at 40 already covers. "Cmaj7add9" needs 72 +
// 18 = 90, more than "Hello " at 48, so its block takes "world" too.
TEST_F(ChordLineTest, LabelledBlockTakesWordsUntilItIsAsWideAsItsLabel) {
    struct Case {
        const char* name;
        const char* line;
        std::vector<std::string> groups;
    };
    // A compact chip needs its text + 2 × 4 padding + 4 + the 6-pixel block gap.
    const Case cases[] = {
        {"narrow label takes the first word", "[C]Hello world", {"[C]Hello ", "world"}},
        {"wide label takes both words", "[Cmaj7add9]Hello world", {"[Cmaj7add9]Hello world"}},
        {"leading blanks take the chord alone", "[C]   Hello", {"[C]   ", "Hello"}},
        {"a word split by a chord stays one group", "be[G]fore we go", {"be|[G]fore ", "we ", "go"}},
        {"annotation-only label is not split off", "[*rit.]slowly now", {"slowly ", "now"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(groupTexts(c.line), c.groups);
    }
}

TEST_F(ChordLineTest, OnlyTheLastBlockOfAWordEndsIt) {
    auto groups = syllableGroups(lineOf("be[G]fore"), settings, f.ctx);
    // The size checks are ASSERTs because the lines below index into the groups and must not run
    // when the split came out differently.
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].size(), 2u);
    EXPECT_FALSE(groups[0][0].endsWord);
    EXPECT_TRUE(groups[0][1].endsWord);
}

TEST_F(ChordLineTest, DashJoinsTheSyllablesAWideChordPulledApart) {
    // "ab" is 16 wide under "Cmaj7": chip 40 + 8 padding + 6 gap = 54.
    auto block = syllableBlock(ChordProSegment{"Cmaj7", {}, "ab"}, settings, false, f.ctx);
    EXPECT_DOUBLE_EQ(block.width, 54);
    auto rects = primsOf<RectPrim>(block.items);
    ASSERT_EQ(rects.size(), 2u);  // chip, dash
    const auto& dash = rects[1].rect;
    // The dash keeps 2 pixels clear at both ends: it starts at 16 + 2 after the text and stops at
    // 54 - 2 before the end of the block.
    EXPECT_DOUBLE_EQ(dash.x, 18);
    EXPECT_DOUBLE_EQ(dash.right(), 52);
    EXPECT_DOUBLE_EQ(dash.height, 1.5);
    // Centred on the text's middle: label 21.6 + 2, then half of 19.2.
    EXPECT_NEAR(dash.y + 0.75, 23.6 + 9.6, 1e-9);
}

TEST_F(ChordLineTest, NoDashWhereNoWordIsSplit) {
    struct Case {
        const char* name;
        ChordProSegment segment;
        bool endsWord;
    };
    const Case cases[] = {
        {"last block of its word", {"Cmaj7", {}, "ab"}, true},
        {"text ends with a blank", {"Cmaj7", {}, "ab "}, false},
        {"empty text", {"Cmaj7", {}, ""}, false},
        {"annotation label", {{}, "riten.", "ab"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = syllableBlock(c.segment, settings, c.endsWord, f.ctx);
        // The one rectangle expected is the label's own background; a dash would make it two.
        EXPECT_EQ(primsOf<RectPrim>(block.items).size(), 1u);
    }
    // Exactly 4 pixels wider than its text: no dash either.
    f.scope.density.blockGap = 4;  // "A" chip 16 + 4 = 20 over "ab" 16
    auto block = syllableBlock(ChordProSegment{"A", {}, "ab"}, settings, false, f.ctx);
    EXPECT_DOUBLE_EQ(block.width, 20);
    EXPECT_EQ(primsOf<RectPrim>(block.items).size(), 1u);
}

TEST_F(ChordLineTest, ChipLookFollowsTheDensity) {
    // Expected sizes are written as text plus padding: a width of 8 + 12 is one 8-pixel character
    // with 6 on either side, and 17.6 is the line height at size 16. The rectangle count falls to
    // 0 when the chip has no fill.
    struct Case {
        const char* name;
        ViewerDensity density;
        bool compact;
        double width, height;
        std::size_t rects;
    };
    const Case cases[] = {
        {"regular, not compact", ViewerDensity::regular(), false, 8 + 12, 17.6 + 8, 1},
        {"regular, compact", ViewerDensity::regular(), true, 8 + 8, 17.6 + 4, 1},
        {"compactChips pads every chip compactly", ViewerDensity::tight(), false, 8 + 6, 17.6, 1},
        {"without fill: bare text", ViewerDensity::regular().withoutFill(), true, 8, 17.6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.scope.density = c.density;
        auto chip = chordChip("A", "A", 16, c.compact, f.ctx);
        EXPECT_DOUBLE_EQ(chip.width, c.width);
        EXPECT_NEAR(chip.height, c.height, 1e-9);
        EXPECT_EQ(primsOf<RectPrim>(chip.items).size(), c.rects);
    }
    // Without fill a block label gets no 2-pixel gap under it.
    f.scope.density = ViewerDensity::regular().withoutFill();
    auto block = syllableBlock(ChordProSegment{"A", {}, "ab"}, settings, true, f.ctx);
    // The lyric starts right under the bare label at 17.6. With a filled compact chip it would
    // start at 21.6 + 2 = 23.6.
    EXPECT_NEAR(findText(block.items, "ab")->y, 17.6, 1e-9);
}

TEST_F(ChordLineTest, ChordsSitOverTheirSyllables) {
    auto box = lay(lineOf("Sing [G]along be[D]fore"));
    auto* g = findText(box.items, "G");
    auto* along = findText(box.items, "along ");
    auto* d = findText(box.items, "D");
    auto* fore = findText(box.items, "fore");
    // A text that was not drawn gives a null pointer, so this must stop the test before the
    // pointers are used.
    ASSERT_TRUE(g && along && d && fore);
    EXPECT_DOUBLE_EQ(g->x - 4, along->x);  // chip padding 4 before the name
    EXPECT_DOUBLE_EQ(d->x - 4, fore->x);
    EXPECT_LT(g->y, along->y);
    // All lyrics of a row share one baseline, labelled or not.
    EXPECT_DOUBLE_EQ(findText(box.items, "Sing ")->y, along->y);
    ASSERT_EQ(box.hits.size(), 2u);
    EXPECT_EQ(box.hits[0].chord, "G");
}

// What counts is whether the line holds a chord, not whether one is drawn: "soft" is dropped from
// a line of plain words, yet stays when the line's "C" is merely hidden by the settings.
TEST_F(ChordLineTest, AnnotationsShowOnlyOnLinesWithAChord) {
    auto plain = lay(lineOf("[*soft]Quiet words"));
    EXPECT_EQ(textsOf(plain.items), (std::vector<std::string>{"Quiet words"}));
    auto mixed = lay(lineOf("[*soft]Quiet [C]words"));
    EXPECT_NE(findText(mixed.items, "soft"), nullptr);
    EXPECT_NE(findText(mixed.items, "C"), nullptr);
    // With chords hidden the annotation shows and the chord does not.
    settings.showChords = false;
    auto hidden = lay(lineOf("[*soft]Quiet [C]words"));
    EXPECT_NE(findText(hidden.items, "soft"), nullptr);
    EXPECT_EQ(findText(hidden.items, "C"), nullptr);
}

TEST_F(ChordLineTest, LongLyricLinesWrapAtWordGroups) {
    auto box = lay(lineOf("[C]one two [G]three four"), 100);
    auto* one = findText(box.items, "one ");
    auto* four = findText(box.items, "four");
    ASSERT_TRUE(one && four);
    EXPECT_GT(four->y, one->y);
    // A text's right edge is its x plus 8 per character. The bound leaves room for one character
    // more, the width of the blank that ends a word such as "two ".
    for (const auto& t : primsOf<TextPrim>(box.items)) EXPECT_LE(t.x + 8.0 * t.text.size(), 100 + 8);
}

// A bar opens a new measure when chords follow it, and joins the measure before it when nothing
// does. So "C bar G" splits ahead of the bar, while "C G bar" stays whole.
TEST_F(ChordLineTest, BarMeasures) {
    auto seg = [](std::string chord) { return ChordProSegment{std::move(chord), {}, ""}; };
    // A bar line is an ordinary annotation segment whose text is "|"; only that text sets it apart
    // from a note such as "riff", which gets a measure to itself.
    ChordProSegment bar{{}, "|", ""};
    ChordProSegment note{{}, "riff", ""};
    using M = std::vector<std::vector<ChordProSegment>>;
    struct Case {
        const char* name;
        std::vector<ChordProSegment> marks;
        M measures;
    };
    const Case cases[] = {
        {"bar C G bar Am F bar", {bar, seg("C"), seg("G"), bar, seg("Am"), seg("F"), bar},
         M{{bar, seg("C"), seg("G")}, {bar, seg("Am"), seg("F"), bar}}},
        {"C G bar", {seg("C"), seg("G"), bar}, M{{seg("C"), seg("G"), bar}}},
        {"C bar G", {seg("C"), bar, seg("G")}, M{{seg("C")}, {bar, seg("G")}}},
        {"three bars", {bar, bar, bar}, M{{bar, bar, bar}}},
        {"an annotation closes the measure", {seg("C"), note, seg("G")}, M{{seg("C")}, {note}, {seg("G")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bar_line::measures(c.marks), c.measures);
    }
}

TEST_F(ChordLineTest, ChordOnlyLines) {
    auto box = lay(lineOf("[C] [*|] [G]"));
    // The lone chip C, then a measure of a bar and G.
    auto rects = primsOf<RectPrim>(box.items);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_DOUBLE_EQ(rects[1].rect.width, 1.5);
    // 17.6 + 8 = 25.6 is the height of a regular chip that is not compact, so the bar must reach
    // at least as high as the chords beside it.
    EXPECT_GE(rects[1].rect.height, 16 * 1.1 + 8);
    EXPECT_EQ(rects[1].fill->role, ColorRole::outline);
    // Hidden chords keep only annotations that are not fret strings.
    settings.showChords = false;
    EXPECT_EQ(textsOf(lay(lineOf("[Am] [*x02210] [*softly]")).items), (std::vector<std::string>{"softly"}));
    // No marks: only the line gap (8) and half of it under the row.
    EXPECT_DOUBLE_EQ(lay(lineOf("[Am]   ")).height, 8);
}

TEST_F(ChordLineTest, WideMeasureShrinksToTheWidth) {
    auto box = lay(lineOf("[*|] [Cmaj7] [Dmaj7] [Emaj7] [*|]"), 120);
    // The three names alone take 3 × 40 = 120 pixels at size 16, the whole width before any
    // padding or bars. The measure can only fit with smaller text, which the last check confirms.
    double right = 0;
    for (const auto& r : primsOf<RectPrim>(box.items)) right = std::max(right, r.rect.right());
    EXPECT_LE(right, 120 + 1e-9);
    EXPECT_LT(findText(box.items, "Cmaj7")->style.size, 16);
}

TEST_F(ChordLineTest, SectionLines) {
    // The first line holds just a label, the second a label followed by chords. Hiding section
    // headers must empty the first but leave the chords of the second.
    auto doc = ChordProParser::parse("{c: verse 2}\n{c: Intro}[Am][G]\n");
    auto label = lay(doc.lines[0]);
    EXPECT_EQ(textsOf(label.items), (std::vector<std::string>{"VERSE 2"}));
    f.scope.language = SectionLanguage::italian;
    // The section word follows the language while its number is kept: "verse 2" gives "VERSE 2" in
    // English and "STROFA 2" in Italian.
    EXPECT_EQ(textsOf(lay(doc.lines[0]).items), (std::vector<std::string>{"STROFA 2"}));
    settings.showSectionHeaders = false;
    EXPECT_TRUE(lay(doc.lines[0]).items.empty());
    if (doc.lines[1].segments.size() >= 2) {
        EXPECT_EQ(textsOf(lay(doc.lines[1]).items), (std::vector<std::string>{"Am", "G"}));
    }
}

TEST_F(ChordLineTest, ChorusBarAndIndent) {
    auto line = lineOf("[C]Sing it");
    auto chorus = lay(line, 600, true);
    auto rects = primsOf<RectPrim>(chorus.items);
    ASSERT_FALSE(rects.empty());
    // The chorus bar comes after the chips in the item list, so it is the last rectangle; indexing
    // from the front would find a chip.
    const auto& bar = rects.back();
    EXPECT_DOUBLE_EQ(bar.rect.width, 4);
    EXPECT_DOUBLE_EQ(bar.rect.height, chorus.height);  // the gap included
    EXPECT_EQ(bar.fill->role, ColorRole::tertiary);
    EXPECT_DOUBLE_EQ(findText(chorus.items, "Sing ")->x, 16);
    settings.showChorusBar = false;
    // The line is still laid out as part of a chorus, but without the bar the 16-pixel indent goes
    // as well.
    auto noBar = lay(line, 600, true);
    EXPECT_DOUBLE_EQ(findText(noBar.items, "Sing ")->x, 0);
}

TEST_F(ChordLineTest, EmptyLinesAndRules) {
    EXPECT_DOUBLE_EQ(lay(ChordProLine{}).height, 16 * 0.75 + 8);
    f.scope.density = ViewerDensity::tight();
    // Density changes both parts of an empty line's height: 12 + 8 = 20 in the default density,
    // 6.4 + 2 = 8.4 in the tight one.
    EXPECT_NEAR(lay(ChordProLine{}).height, 16 * 0.4 + 2, 1e-9);
    auto rule = lay(ChordProLine{{}, "divider", {}});
    ASSERT_EQ(primsOf<LinePrim>(rule.items).size(), 1u);
    EXPECT_EQ(primsOf<LinePrim>(rule.items)[0].ink.role, ColorRole::outlineVariant);
}

TEST(ChordNameCacheTest, NamesFollowTheSettingsAndTheCacheEmptiesPastItsLimit) {
    ChordNameCache names;
    ViewerSettings s;
    EXPECT_EQ(names.displayName("C", s.copyWith({.transposeOffset = 2})), "D");
    EXPECT_EQ(names.displayName("G", s.copyWith({.degrees = ChordNotation::roman, .nashvilleKey = std::string("C")})), "V");
    EXPECT_EQ(names.displayName("G", s.copyWith({.degrees = ChordNotation::nashville, .nashvilleKey = std::string("C")})), "5");
    // Three names are cached by now, so the offsets start at 3 and miss the 2 used above. Each
    // call adds a new entry, up to limit + 1 in all. The next new name finds the cache past its
    // limit, empties it and is left alone in it.
    for (int i = names.size(); i <= static_cast<int>(ChordNameCache::limit); ++i) {
        names.displayName("C", s.copyWith({.transposeOffset = i}));
    }
    EXPECT_EQ(names.size(), ChordNameCache::limit + 1);
    names.displayName("Am", s);
    EXPECT_EQ(names.size(), 1u);
}

TEST(WidthCacheTest, EmptiesPastItsLimit) {
    WidthCache cache;
    SheetTextStyle style;
    int measured = 0;
    // Returns a running count as the width, so `measured` grows only when the cache has to measure
    // and stays put on a hit.
    auto measure = [&](std::string_view, const SheetTextStyle&) { return ++measured; };
    for (std::size_t i = 0; i <= WidthCache::limit; ++i) cache.get(std::to_string(i), style, measure);
    EXPECT_EQ(cache.size(), WidthCache::limit + 1);
    cache.get("0", style, measure);  // still cached
    EXPECT_EQ(measured, static_cast<int>(WidthCache::limit + 1));
    // A hit leaves an overfull cache as it is; only a text not yet cached makes it drop everything
    // before storing the new width.
    cache.get("new", style, measure);
    EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
}  // namespace bramet::test
