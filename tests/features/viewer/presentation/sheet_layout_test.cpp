#include "features/viewer/presentation/layout/sheet_layout.hpp"

#include <gtest/gtest.h>

#include "fake_text_measurer.hpp"
#include "features/songs/domain/parsers/chordpro_parser.hpp"
#include "features/songs/domain/utils/reading/visible_score_lines.hpp"
#include "features/viewer/presentation/layout/tab_block_cache.hpp"
#include "layout_probe.hpp"

namespace bramet::test {
namespace {

const char* kLayoutSong = R"({title: Test}
{c: Verse 1}
[G]Once upon a [C]time
There [D]was a [G]song

{soc}
[C]Sing it [G]loud
[D]Sing it [G]clear
{eoc}

{c: Bridge}
[Am]   [D]
{sot}
e|--0--2--|
B|--1--3--|
G|--0--2--|
{eot}
[*x2]
)";

struct SheetLayoutTest : ::testing::Test {
    FakeLineContext f;
    ViewerSettings settings;
    std::vector<VisibleScoreLine> lines = VisibleScoreLines::of(ChordProParser::parse(kLayoutSong), false);

    DisplayList lay(int columns, double width) {
        return layoutSheet(SheetLayoutInput{&lines, &settings, columns, 24}, width, f.ctx);
    }
};

TEST_F(SheetLayoutTest, OneColumnStacksEveryLineWithItsPageBlock) {
    auto list = lay(1, 600);
    ASSERT_FALSE(list.pageBlocks().empty());
    double y = 0;
    for (const auto& b : list.pageBlocks()) {
        EXPECT_DOUBLE_EQ(b.top, y);
        y += b.height;
    }
    EXPECT_DOUBLE_EQ(list.height(), y);
    // Headings keep with the next line; every line knows its source line.
    EXPECT_TRUE(list.pageBlocks().front().keepWithNext);
    EXPECT_FALSE(list.pageBlocks()[1].keepWithNext);
    EXPECT_TRUE(list.lineTop(*list.pageBlocks()[1].lineIndex).has_value());
    // The ruler and the repeat note are drawn with the tab block, not alone.
    EXPECT_TRUE(list.hasTabStaves());
    int rulerChips = 0;
    for (const auto& h : list.hits()) rulerChips += h.chord == "Am" ? 1 : 0;
    EXPECT_EQ(rulerChips, 1);
    EXPECT_EQ(list.pageBlocks().size() + 2, lines.size());
}

TEST_F(SheetLayoutTest, TwoColumnsPlaceWholeBlocksSideBySide) {
    auto one = lay(1, 1000);
    auto two = lay(2, 1000);
    EXPECT_LT(two.height(), one.height());
    double rightColumn = 0;
    for (const auto& e : two.entries()) rightColumn = std::max(rightColumn, e.bounds.x);
    EXPECT_DOUBLE_EQ(rightColumn, 488 + 24);  // (1000 - 24) / 2 + the gap
    // Page blocks stay in reading order by their tops.
    for (std::size_t i = 1; i < two.pageBlocks().size(); ++i) {
        EXPECT_LE(two.pageBlocks()[i - 1].top, two.pageBlocks()[i].top);
    }
}

// The sheet's kept tab blocks reach the block inside one and two columns
// (two columns lay each line out at two widths): the sheet is the one laid
// out without them, and its one block is parsed once.
TEST_F(SheetLayoutTest, KeptTabBlocksGiveTheSameSheetInOneAndTwoColumns) {
    TabBlockCache cache;
    for (int columns : {1, 2}) {
        for (double width : {1000.0, 420.0}) {
            SCOPED_TRACE(std::to_string(columns) + " columns at " + std::to_string(width));
            const auto fresh = lay(columns, width);
            f.ctx.tabBlocks = &cache;
            const auto kept = lay(columns, width);
            f.ctx.tabBlocks = nullptr;
            ASSERT_EQ(kept.entries().size(), fresh.entries().size());
            for (std::size_t i = 0; i < kept.entries().size(); ++i) {
                EXPECT_EQ(kept.entries()[i].bounds, fresh.entries()[i].bounds) << i;
                EXPECT_TRUE(kept.entries()[i].items == fresh.entries()[i].items) << i;
            }
            EXPECT_EQ(kept.hits(), fresh.hits());
            EXPECT_DOUBLE_EQ(kept.height(), fresh.height());
        }
    }
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(SheetLayoutTest, ClipFindsOnlyTheEntriesItReaches) {
    auto list = lay(1, 600);
    auto [first, last] = list.entriesBetween(0, 1);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, 1u);
    auto all = list.entriesBetween(0, list.height());
    EXPECT_EQ(all.second - all.first, list.entries().size());
    auto none = list.entriesBetween(list.height() + 10, list.height() + 20);
    EXPECT_EQ(none.first, none.second);
    // Every entry outside the range misses the clip.
    auto [from, to] = list.entriesBetween(100, 140);
    for (std::size_t i = 0; i < list.entries().size(); ++i) {
        if (i >= from && i < to) continue;
        const auto& b = list.entries()[i].bounds;
        EXPECT_TRUE(b.bottom() <= 100 || b.y >= 140) << i;
    }
}

TEST_F(SheetLayoutTest, FewLinesStayInOneColumn) {
    lines.resize(3);
    auto list = lay(2, 1000);
    for (const auto& e : list.entries()) EXPECT_DOUBLE_EQ(e.bounds.x, 0);
}

// The lyric text of a marked line: its runs joined in order.
std::string markedText(const DisplayList& list, const AnnotationLineMarker& m) {
    std::string out;
    for (std::size_t i = m.firstRun; i < m.firstRun + m.runCount; ++i) out += list.textRuns()[i].text;
    return out;
}

const AnnotationLineMarker* markerOf(const DisplayList& list, int lineIndex) {
    for (const auto& m : list.lineMarkers()) {
        if (m.lineIndex == lineIndex) return &m;
    }
    return nullptr;
}

TEST_F(SheetLayoutTest, MeasuringPassesRecordNoInkMarks) {
    auto list = lay(1, 600);
    EXPECT_TRUE(list.lineMarkers().empty());
    EXPECT_TRUE(list.textRuns().empty());
}

// Ink follows the lyrics: the characters of a line are the same whether its
// chords are shown, hidden, or wrap the line at a narrow width.
TEST_F(SheetLayoutTest, SongLinesCarryTheirLyricRunsWhateverTheChords) {
    f.ctx.annotationMarks = true;
    struct Case {
        bool chords;
        int columns;
        double width;
    };
    for (const Case c : {Case{true, 1, 600}, Case{false, 1, 600}, Case{true, 1, 90}, Case{true, 2, 600}}) {
        settings = settings.copyWith({.showChords = c.chords});
        auto list = lay(c.columns, c.width);
        SCOPED_TRACE(testing::Message() << c.chords << " " << c.columns << " " << c.width);
        // Source lines: 2 "Once upon a time", 3 "There was a song", 6 "Sing it loud".
        for (auto [line, text] : {std::pair{2, "Once upon a time"}, {3, "There was a song"}, {6, "Sing it loud"}}) {
            const auto* m = markerOf(list, line);
            ASSERT_NE(m, nullptr) << line;
            EXPECT_EQ(markedText(list, *m), text);
            EXPECT_DOUBLE_EQ(m->fontSize, settings.fontSize);
            // Every run is a lyric text drawn at its place in the line.
            for (std::size_t i = m->firstRun; i < m->firstRun + m->runCount; ++i) {
                const auto& run = list.textRuns()[i];
                bool drawn = false;
                for (const auto& e : list.entries()) {
                    for (const auto& p : e.items) {
                        const auto* t = std::get_if<TextPrim>(&p);
                        drawn = drawn || (t && t->lyric && t->text == run.text &&
                                          t->x == m->rect.x + run.x && t->y == m->rect.y + run.y);
                    }
                }
                EXPECT_TRUE(drawn) << run.text;
            }
        }
        // The tab block is a line without characters.
        EXPECT_TRUE(std::any_of(list.lineMarkers().begin(), list.lineMarkers().end(),
                                [](const AnnotationLineMarker& m) { return m.lineIndex > 11 && m.runCount == 0; }));
        // Every marker stands where its line's page block does.
        for (const auto& m : list.lineMarkers()) {
            EXPECT_EQ(list.lineTop(m.lineIndex).value_or(-1), m.rect.y) << m.lineIndex;
        }
    }
}

TEST_F(SheetLayoutTest, TwoColumnMarksSitInTheirColumn) {
    f.ctx.annotationMarks = true;
    auto list = lay(2, 600);
    ASSERT_FALSE(list.lineMarkers().empty());
    bool right = false;
    for (const auto& m : list.lineMarkers()) right = right || m.rect.x > 0;
    EXPECT_TRUE(right);
    // Moved with the rest of the sheet when placed under a header.
    DisplayList whole;
    whole.append(list, 10, 100);
    ASSERT_EQ(whole.lineMarkers().size(), list.lineMarkers().size());
    EXPECT_EQ(whole.lineMarkers()[0].rect.y, list.lineMarkers()[0].rect.y + 100);
    EXPECT_EQ(whole.lineMarkers()[0].rect.x, list.lineMarkers()[0].rect.x + 10);
    EXPECT_EQ(markedText(whole, whole.lineMarkers()[0]), markedText(list, list.lineMarkers()[0]));
}

}  // namespace
}  // namespace bramet::test
