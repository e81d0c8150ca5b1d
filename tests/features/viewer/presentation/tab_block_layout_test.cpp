/*
 * Checks how a block of guitar tablature becomes positioned primitives and chord hit areas. Lines
 * that parse as staves are drawn as string lines with fret numbers, and other text is cut into
 * chunks of whole columns. A ruler line supplies the chords above, and a repeat note goes beside
 * or below the last system. The fake measurer gives fixed character widths, so positions can be
 * worked out by hand. One test replays edits to compare layouts made through TabBlockCache with
 * layouts from a fresh parse.
 */
#include "features/viewer/presentation/layout/tab_block_layout.hpp"

#include <gtest/gtest.h>

#include "fake_text_measurer.hpp"
#include "features/songs/domain/models/tab_staff.hpp"
#include "features/viewer/presentation/layout/tab_block_cache.hpp"
#include "layout_probe.hpp"

namespace bramet::test {
namespace {

// Font size 16: the block font is 14.4 and a monospace column 7.2 wide.
struct TabBlockTest : ::testing::Test {
    FakeLineContext f;
    ViewerSettings settings;

    // With no ruler the block has no chord row. The input holds pointers to the lines and
    // settings, so a braced list passed here lives just until the calling expression ends.
    LayoutBox lay(const std::vector<std::string>& lines, double width, const ChordProLine* ruler = nullptr,
                  std::optional<std::string> repeat = std::nullopt, bool inChorus = false) {
        return layoutTabBlock(TabBlockInput{&lines, &settings, inChorus, ruler, std::move(repeat)}, width, f.ctx);
    }
};

const std::vector<std::string> kRiff = {
    "e|--0--2--3--|--0--2--3--|",
    "B|--1--3--5--|--1--3--5--|",
    "G|--0--2--4--|--0--2--4--|",
};

TEST_F(TabBlockTest, TextFormBreaksAfterTheRightmostBarInTheWindow) {
    // Width 200 gives floor(168 / 8.208) = 20 columns per chunk.
    std::string withBars = std::string(15, 'a') + "|" + std::string(14, 'b') + "|" + std::string(19, 'c');
    std::string noBars(50, 'z');
    struct Case {
        const char* name;
        std::string line;
        std::vector<std::string> pieces;
    };
    // The bars of the first line stand at columns 15, 30 and 50. The window 0 to 19 breaks after
    // 15, giving 16 characters; the window 16 to 35 breaks after 30, giving 15; the last 20
    // characters fit whole. Without bars the cut falls at the full 20 columns.
    const Case cases[] = {
        {"bars", withBars, {withBars.substr(0, 16), withBars.substr(16, 15), withBars.substr(31)}},
        {"no bars", noBars, {noBars.substr(0, 20), noBars.substr(20, 20), noBars.substr(40)}},
        {"fits", "short text", {"short text"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the premise: a line that parsed as a staff would be drawn as strings and never
        // reach the text form.
        ASSERT_FALSE(TabStaff::parseBlock({c.line}).has_value());
        EXPECT_EQ(textsOf(lay({c.line}, 200).items), c.pieces);
    }
    // A very narrow view still takes 10 columns per chunk.
    EXPECT_EQ(textsOf(lay({noBars}, 50).items).front(), noBars.substr(0, 10));
}

TEST_F(TabBlockTest, ChordRowPlacesChipsByColumnWithoutOverlapInsideTheWidth) {
    struct Case {
        const char* name;
        const char* ruler;
        int from;
        std::optional<int> to;
        double maxWidth;
        ChordRowOptions options;
        std::vector<double> xs;
    };
    // A chip wants x = (column - from) * column width - 4, with brackets counted in the column, so
    // C is at 6 and lands at 39.2. A chip is its text plus 8 wide and keeps a gap of 2 after the
    // one before. The right edge outranks that gap: Cmaj7 is 44 wide, so in 60 it starts at 16,
    // although G ends at 15.2 and would ask for 17.2.
    const Case cases[] = {
        {"by column, first clamped at 0", "[G]   [C]", 0, 20, 300, {}, {0, 6 * 7.2 - 4}},
        {"only chords in range", "[G]   [C]", 5, 20, 300, {}, {7.2 - 4}},
        {"slides right past the previous chip", "[Gmaj7sus4][C]", 0, 20, 300, {.column = 3.0}, {0, 64.8 + 8 + 2}},
        {"pulled left into the width", "[G]   [Cmaj7]", 0, 20, 60, {}, {0, 60 - 44}},
        {"first column lowers the bound", "[G]   [C]", 5, 20, 300, {.firstColumn = 0}, {0, 7.2 + 8 + 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = tabChordRow(lineOf(c.ruler), settings, c.from, c.to, 14.4, c.maxWidth, c.options, f.ctx);
        ASSERT_TRUE(row.has_value());
        std::vector<double> xs;
        for (const auto& h : row->hits) xs.push_back(h.rect.x);
        ASSERT_EQ(xs.size(), c.xs.size());
        for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.xs[i], 1e-9);
        // The row reports the full width it was given, not the extent of its chips.
        EXPECT_DOUBLE_EQ(row->width, c.maxWidth);
    }
    EXPECT_FALSE(tabChordRow(lineOf("[G]   [C]"), settings, 10, 20, 14.4, 300, {}, f.ctx).has_value());
}

TEST_F(TabBlockTest, StavesCarryTheRulerChordsAndTheRepeatNote) {
    auto ruler = lineOf("  [G]      [C]");
    auto wide = lay(kRiff, 800, &ruler, "x2");
    EXPECT_TRUE(wide.tabStaves);
    EXPECT_FALSE(primsOf<LinePrim>(wide.items).empty());
    ASSERT_EQ(wide.hits.size(), 2u);
    EXPECT_EQ(wide.hits[0].chord, "G");
    auto* note = findText(wide.items, "x2");
    ASSERT_NE(note, nullptr);
    // Beside the last system: right of every string line.
    double stringsRight = 0;
    for (const auto& l : primsOf<LinePrim>(wide.items)) stringsRight = std::max(stringsRight, std::max(l.x1, l.x2));
    EXPECT_GT(note->x, stringsRight);
    // Tab texts use tabular figures; fret numbers are medium weight.
    auto* fret = findText(wide.items, "2");
    ASSERT_NE(fret, nullptr);
    EXPECT_TRUE(fret->style.tabularFigures);
    EXPECT_EQ(fret->style.weight, 500);

    // No room beside: the note goes under the system.
    auto narrow = lay(kRiff, 230, &ruler, "x2");
    // Y grows downwards, so the largest value belongs to the lowest string of the last system.
    double lowestString = 0;
    for (const auto& l : primsOf<LinePrim>(narrow.items)) lowestString = std::max(lowestString, l.y1);
    EXPECT_GT(findText(narrow.items, "x2")->y, lowestString);
}

void expectSameBox(const LayoutBox& kept, const LayoutBox& fresh) {
    EXPECT_EQ(kept.width, fresh.width);
    EXPECT_EQ(kept.height, fresh.height);
    EXPECT_EQ(kept.tabStaves, fresh.tabStaves);
    EXPECT_TRUE(kept.items == fresh.items) << kept.items.size() << " primitives against " << fresh.items.size();
    EXPECT_EQ(kept.hits, fresh.hits);
}

// One block's text edited in place between layouts, as the editor does: the
// layout through the sheet's cache of parsed blocks is the one a fresh parse
// gives, at every width, after every edit.
TEST_F(TabBlockTest, ABlockKeptParsedLaysOutAsAFreshParseAfterEveryEdit) {
    auto ruler = lineOf("  [G]      [C]");
    TabBlockCache cache;
    std::vector<std::string> block = kRiff;
    struct Step {
        const char* name;
        std::vector<std::string> text;
        double width;
    };
    const Step steps[] = {
        {"wide", kRiff, 800},
        {"narrower: one more system", kRiff, 230},
        {"one fret changed, same length", {"e|--0--2--3--|--0--2--5--|", kRiff[1], kRiff[2]}, 230},
        {"a bar moved", {"e|--0--2--3----0--|2--5--|", "B|--1--3--5----1--|3--5--|", "G|--0--2--4----0--|2--4--|"}, 230},
        {"a string added", {kRiff[0], kRiff[1], kRiff[2], "D|--2--0--2--|--2--0--2--|"}, 800},
        {"no longer tablature", {"just some words", "over two lines"}, 230},
        {"tablature again, as first written", kRiff, 800},
        {"and at another width", kRiff, 400},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The same vector object is refilled at each step, so a cache that recognised blocks by
        // address would hand back the staves of the previous text.
        block = step.text;
        const TabBlockInput input{&block, &settings, false, &ruler, std::string("x2")};
        FakeLineContext fresh;
        const LayoutBox expected = layoutTabBlock(input, step.width, fresh.ctx);
        // The cache is attached for this one call. It is a local that dies before the fixture's
        // context does, so the pointer is cleared again afterwards.
        f.ctx.tabBlocks = &cache;
        const LayoutBox kept = layoutTabBlock(input, step.width, f.ctx);
        f.ctx.tabBlocks = nullptr;
        expectSameBox(kept, expected);
    }
    // The first text was parsed once: its staves are the ones kept.
    EXPECT_EQ(cache.staves(kRiff), cache.staves(std::vector<std::string>(kRiff)));
    // Eight steps use five different texts, because the riff appears four times. The text that is
    // no tablature counts too, so a failed parse is also remembered.
    EXPECT_EQ(cache.size(), 5u) << "one entry per text seen";
}

TEST_F(TabBlockTest, HiddenChordsEmptyBlocksAndChorusRoom) {
    EXPECT_TRUE(lay(kRiff, 800).hits.empty());
    auto empty = lay({}, 800);
    EXPECT_EQ(empty.height, 0);
    EXPECT_TRUE(empty.items.empty());
    // Inside a chorus the block leaves the chorus indent free too: fewer
    // columns per chunk for the text form.
    std::string noBars(60, 'z');
    // By the same formula as above, 232 gives floor(200 / 8.208) = 24 columns outside a chorus.
    auto plain = textsOf(lay({noBars}, 232).items);
    auto chorus = textsOf(lay({noBars}, 232, nullptr, std::nullopt, true).items);
    EXPECT_LT(chorus.front().size(), plain.front().size());
}

}  // namespace
}  // namespace bramet::test
