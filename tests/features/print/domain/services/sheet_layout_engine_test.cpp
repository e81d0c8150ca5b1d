/*
 * Checks how one song is set on pages: the choice of font size and column count, page breaks,
 * chords over split words, wrapped lines, chorus bars and footers. The helpers build songs from
 * numbered lines and search the resulting marks. Most tests fix the size with free fit, so that
 * positions can be computed from it and from the fixed measurer; the others leave the size to the
 * engine's search. Marks have no names, so the tests tell them apart by text, font size or line
 * width.
 */
#include "features/print/domain/services/sheet_layout_engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "features/print/domain/fixed_measurer.hpp"

namespace bramet {
namespace {

using test::FixedMeasurer;

// Lowest baseline allowed for song text, 789.89. The footer sits below it, at 813.89.
constexpr double kBottom = 841.89 - 52;

// Lines are numbered from 0 after the given word, so a section with its own word can be found by
// its first line, such as "next0".
SheetSection lyrics(int lines, std::optional<std::string> label = std::nullopt, const std::string& word = "line",
                    bool chorus = false) {
    SheetSection s;
    s.label = std::move(label);
    s.chorus = chorus;
    for (int i = 0; i < lines; ++i)
        s.lines.push_back(LyricSheetLine{{SheetChunk{std::nullopt, std::nullopt, word + std::to_string(i)}}});
    return s;
}

SongSheet song(std::vector<SheetSection> sections) {
    SongSheet sheet;
    sheet.title = "Harbour Lights";
    sheet.sections = std::move(sections);
    return sheet;
}

// Free fit skips the size search and uses the given size, held within 8 to 16.
PrintOptions freeAt(double size, PrintColumns columns = PrintColumns::one) {
    return PrintOptions{}.copyWith({.columns = columns, .fontSize = size, .fit = PrintFit::free});
}

std::vector<TextMark> sheetTexts(const SheetPage& page) {
    std::vector<TextMark> out;
    for (const auto& m : page.marks)
        if (auto* t = std::get_if<TextMark>(&m)) out.push_back(*t);
    return out;
}

// pageIndex is written only on a match, so a caller must preset it or check the result first. The
// returned pointer refers into the layout, which has to outlive it.
const TextMark* findSheetText(const SheetLayout& layout, const std::string& text, int* pageIndex = nullptr) {
    for (std::size_t p = 0; p < layout.pages.size(); ++p)
        for (const auto& m : layout.pages[p].marks)
            if (auto* t = std::get_if<TextMark>(&m); t && t->text == text) {
                if (pageIndex) *pageIndex = static_cast<int>(p);
                return t;
            }
    return nullptr;
}

TEST(SheetLayoutEngineTest, FitSearchPicksTheSize) {
    const FixedMeasurer measurer;
    const SheetLayoutEngine engine(measurer);
    struct Case {
        const char* name;
        SongSheet sheet;
        PrintOptions options;
        double size;
        // No value means only that more than one page is expected.
        std::optional<std::size_t> pages;
    } cases[] = {
        {"free clamps a stored 20 to 16", song({lyrics(3)}), freeAt(20), 16, 1},
        {"free clamps a stored 6 to 8", song({lyrics(3)}), freeAt(6), 8, 1},
        {"a short song fits one page at 14", song({lyrics(4)}), PrintOptions{}, 14, 1},
        {"too long even at 7 falls back to 11", song({lyrics(600)}), PrintOptions{}, 11, std::nullopt},
        {"two pages takes the first size within two", song({lyrics(110)}),
         PrintOptions{}.copyWith({.fit = PrintFit::twoPages}), 14, 2},
    };
    for (const auto& c : cases) {
        // The search starts at 14 and goes down to 7, taking the first size that meets the page
        // limit. When none does, as with 600 lines, the size is 11.
        const SheetLayout layout = engine.layout(c.sheet, c.options);
        EXPECT_EQ(layout.fontSize, c.size) << c.name;
        if (c.pages) EXPECT_EQ(layout.pages.size(), *c.pages) << c.name;
        else EXPECT_GT(layout.pages.size(), 1u) << c.name;
    }
}

TEST(SheetLayoutEngineTest, AutoColumnsGoToTwoOnlyWhenThatSavesAPage) {
    const FixedMeasurer measurer;
    const SheetLayoutEngine engine(measurer);
    // One page: one column.
    EXPECT_EQ(engine.layout(song({lyrics(10)}), PrintOptions{}).columns, 1);
    // Too long for one column at any size, short lines: two columns, one page.
    const SheetLayout two = engine.layout(song({lyrics(120)}), PrintOptions{});
    EXPECT_EQ(two.columns, 2);
    EXPECT_EQ(two.pages.size(), 1u);
    // Long lines that would wrap in half the width keep one column.
    const std::string longLine(60, 'a');
    SheetSection wide;
    for (int i = 0; i < 120; ++i)
        wide.lines.push_back(LyricSheetLine{{SheetChunk{std::nullopt, std::nullopt, longLine + " " + longLine}}});
    // Two columns share the 515.28 pt between the margins, so each is under 258, while 60
    // characters at 14 pt need 420. Every line therefore wraps.
    const auto attemptTwo = engine.attempt(song({wide}), PrintOptions{}, 14, 2);
    // Means that more than 12 percent of the lyric lines wrap, written without a division. For 120
    // lines the fifteenth wrapped one passes the limit, 1500 against 1440.
    EXPECT_GT(attemptTwo.wrappedLines * 100, attemptTwo.lyricLines * 12);
    EXPECT_EQ(engine.layout(song({wide}), PrintOptions{}).columns, 1);
}

TEST(SheetLayoutEngineTest, FooterOnlyOnLayoutsOfTwoPagesOrMore) {
    const FixedMeasurer measurer;
    const SheetLayoutEngine engine(measurer);
    const SheetLayout single = engine.layout(song({lyrics(5)}), freeAt(11));
    ASSERT_EQ(single.pages.size(), 1u);
    for (const auto& t : sheetTexts(single.pages[0])) EXPECT_EQ(t.text.find(" · "), std::string::npos);

    const SheetLayout three = engine.layout(song({lyrics(150)}), freeAt(11));
    ASSERT_EQ(three.pages.size(), 3u);
    const auto page2 = sheetTexts(three.pages[1]);
    // The footer is recognised by its size of 8; the lyric lines here are set at 11.
    const auto footer = std::find_if(page2.begin(), page2.end(), [](const TextMark& t) { return t.size == 8; });
    ASSERT_NE(footer, page2.end());
    EXPECT_EQ(footer->text, "Harbour Lights · 2/3");
    EXPECT_NEAR(footer->y, 841.89 - 36 + 8, 1e-9);
    // The text ends at the right margin: 20 characters of 4 pt make 80, so it starts at 475.28.
    EXPECT_NEAR(footer->x + FixedMeasurer().width(footer->text, SheetFont::regular, 8), 595.28 - 40, 1e-9);
    EXPECT_EQ(footer->ink, SheetInk::muted);
    // No page numbers: no footer.
    const SheetLayout bare = engine.layout(song({lyrics(150)}), freeAt(11).copyWith({.pageNumbers = false}));
    for (const auto& t : sheetTexts(bare.pages[1])) EXPECT_NE(t.size, 8);
}

TEST(SheetLayoutEngineTest, LabelsAndKeyChangesStayWithTheLineAfterThem) {
    const FixedMeasurer measurer;
    const SheetLayoutEngine engine(measurer);
    // Whatever the filler before it, a label and a key change land in the column of their next line.
    for (int filler = 40; filler < 75; ++filler) {
        // Labels are printed in upper case, hence the search for CHORUS below.
        SheetSection next = lyrics(3, "Chorus", "after");
        // Placed in front, the key change stands between the label and the first lyric, so a break
        // after either of them would separate it from "after0".
        next.lines.insert(next.lines.begin(), KeyChangeSheetLine{"1 = A"});
        const SheetLayout layout = engine.layout(song({lyrics(filler), next}), freeAt(11));
        int labelPage = -1, keyPage = -1, linePage = -1;
        const TextMark* label = findSheetText(layout, "CHORUS", &labelPage);
        const TextMark* key = findSheetText(layout, "1 = A", &keyPage);
        const TextMark* line = findSheetText(layout, "after0", &linePage);
        // A text that was not found is a null pointer, so the test must stop before the reads
        // below.
        ASSERT_TRUE(label && key && line) << filler;
        EXPECT_EQ(labelPage, linePage) << filler;
        EXPECT_EQ(keyPage, linePage) << filler;
        EXPECT_LT(label->y, line->y) << filler;
        EXPECT_LT(key->y, line->y) << filler;
    }
}

TEST(SheetLayoutEngineTest, ASectionThatDoesNotFitMovesOrSplitsByTheRoomLeft) {
    const FixedMeasurer measurer;
    const SheetLayoutEngine engine(measurer);
    // Little room used: a long section starts right here and continues on the next page.
    int page = -1;
    // 80 lines would have less than 10 pt each on one page, too little at size 11, so this section
    // has to be split wherever it starts.
    const SheetLayout split = engine.layout(song({lyrics(5), lyrics(80, std::nullopt, "long")}), freeAt(11));
    ASSERT_NE(findSheetText(split, "long0", &page), nullptr);
    EXPECT_EQ(page, 0);
    // Less than 40 % left: a section that fits a fresh column moves there whole.
    const SheetLayout moved = engine.layout(song({lyrics(40), lyrics(20, std::nullopt, "next")}), freeAt(11));
    ASSERT_NE(findSheetText(moved, "next0", &page), nullptr);
    EXPECT_EQ(page, 1);
    // A row is 1.3 sizes high with its baseline 0.74 of the way down: 40 + 0.74 * 14.3 = 50.582.
    // The moved section thus starts at the very top, with no gap above it.
    EXPECT_NEAR(findSheetText(moved, "next0")->y, 40 + 0.74 * 1.3 * 11, 1e-9);
}

TEST(SheetLayoutEngineTest, WordsSplitByAChordStayTogetherWithADash) {
    const FixedMeasurer measurer;
    const SheetLayoutEngine engine(measurer);
    SheetSection s;
    // The chord change falls inside a word: "Wo" does not end in a blank, so the two chunks must
    // stay on one row.
    s.lines.push_back(LyricSheetLine{{SheetChunk{"Cmaj7sus4", std::nullopt, "Wo"}, SheetChunk{"G", std::nullopt, "nderful day"}}});
    const SheetLayout layout = engine.layout(song({s}), freeAt(10));
    const TextMark* first = findSheetText(layout, "Wo");
    // Text is cut into units after a blank, so the second chunk gives "nderful " with its blank,
    // apart from "day".
    const TextMark* second = findSheetText(layout, "nderful ");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->y, second->y);
    // Chords are set at 0.95 of the size, so this is 42.75 + 6 = 48.75. It exceeds the 10 pt of
    // "Wo", so the chord decides where the next chunk starts.
    const double advance = 9 * 0.5 * 9.5 + 0.6 * 10;  // the chord's width plus the gap to the next chord
    EXPECT_NEAR(second->x - first->x, advance, 1e-9);
    bool dash = false;
    // The dash is the thin level line above the baseline. It keeps 1.5 pt clear at both ends,
    // running from 11.5 to 47.25 after the start of "Wo".
    for (const auto& m : layout.pages[0].marks)
        if (auto* l = std::get_if<LineMark>(&m); l && l->width == 0.5 && l->y1 == l->y2 && l->y1 < first->y) {
            dash = true;
            EXPECT_NEAR(l->x1, first->x + 10 + 1.5, 1e-9);
            EXPECT_NEAR(l->x2, first->x + advance - 1.5, 1e-9);
            EXPECT_NEAR(l->y1, first->y - 2.8, 1e-9);
        }
    EXPECT_TRUE(dash);
}

TEST(SheetLayoutEngineTest, LongLinesContinueIndentedAndChorusesCarryABar) {
    const FixedMeasurer measurer;
    const SheetLayoutEngine engine(measurer);
    std::string words;
    // Three blanks after each word could leave a unit of blanks at a row break, which the loop
    // below rejects.
    for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + "   ";
    SheetSection chorus;
    chorus.chorus = true;
    chorus.lines.push_back(LyricSheetLine{{SheetChunk{std::nullopt, std::nullopt, words}}});
    chorus.lines.push_back(DividerSheetLine{});
    const double fs = 10;
    const SheetLayout layout = engine.layout(song({chorus}), freeAt(fs));
    const double indent = 0.95 * fs;
    std::set<double> rowStarts;
    for (const auto& t : sheetTexts(layout.pages[0])) {
        // Keeps only the lyric text, so the title does not count as a row start.
        if (t.font != SheetFont::regular || t.size != fs) continue;
        EXPECT_FALSE(t.text.find_first_not_of(' ') == std::string::npos) << "a blank unit at a row break";
        EXPECT_LE(t.x + measurer.width(t.text, SheetFont::regular, fs), 595.28 - 40 + 1e-9);
        rowStarts.insert(t.x);
    }
    // The set holds the x of every lyric unit, and the smallest is the start of the first row,
    // 49.5. Continued rows start 12 further in, at 61.5. Both checks compare doubles exactly, so
    // adding the same terms in another order could make them fail.
    EXPECT_EQ(*rowStarts.begin(), 40 + indent);
    EXPECT_TRUE(rowStarts.contains(40 + indent + 1.2 * fs));
    int bars = 0, dividers = 0;
    for (const auto& m : layout.pages[0].marks) {
        auto* l = std::get_if<LineMark>(&m);
        if (!l) continue;
        // The bar is told by its line width of 1.2, the divider by width 0.5 and a start at the
        // chorus indent.
        if (l->width == 1.2) {
            ++bars;
            EXPECT_NEAR(l->x1, 40 + 0.2 * fs, 1e-9);
        }
        if (l->width == 0.5 && l->x1 == 40 + indent) ++dividers;
    }
    EXPECT_GE(bars, 2);  // every row of the lyric, none for the divider
    EXPECT_EQ(dividers, 1);
}

// Content that cannot fit is cut or moved rather than printed past the page.
TEST(SheetLayoutEngineTest, NothingPrintsPastTheColumnOrThePageBottom) {
    const FixedMeasurer measurer;
    const SheetLayoutEngine engine(measurer);
    SheetSection word;
    // 300 characters at 6 pt are 1800 wide with no blank to break at, against a column of 155.76,
    // so the word itself has to be cut.
    word.lines.push_back(LyricSheetLine{{SheetChunk{"C", std::nullopt, std::string(300, 'x')}}});
    TabSheetLine tab;
    // All 150 lines form one block. A single column would leave about 5 pt for each, so the block
    // must continue in further columns.
    for (int i = 0; i < 150; ++i) tab.lines.push_back("tab text " + std::to_string(i));
    SheetSection tabs;
    tabs.lines.push_back(tab);
    const double fs = 12;
    const SheetLayout layout = engine.layout(song({word, tabs}), freeAt(fs, PrintColumns::three));
    const double columnWidth = (595.28 - 80 - 2 * 24) / 3;
    EXPECT_GT(layout.pages.size(), 1u);
    for (const auto& page : layout.pages) {
        for (const auto& t : sheetTexts(page)) {
            if (t.size == 8 || t.size == 2 * fs) continue;  // footer and title span the page
            const double width = measurer.width(t.text, t.font, t.size, t.letterSpacing);
            // Works out the column from x: columns start 179.76 apart, so 219.76 gives 1. The
            // added 1e-6 keeps a start that was rounded slightly low from counting as the column
            // before.
            const double column = std::floor((t.x - 40 + 1e-6) / (columnWidth + 24));
            EXPECT_LE(t.x + width, 40 + column * (columnWidth + 24) + columnWidth + 1e-6) << t.text;
            EXPECT_LE(t.y, kBottom) << t.text;
        }
    }
}

// A long address in the title, the note under it or a heading (a comment
// that names where the song came from) wraps inside the margins.
TEST(SheetLayoutEngineTest, ALongAddressOrWordWrapsInsideTheMargins) {
    const FixedMeasurer measurer;
    const SheetLayoutEngine engine(measurer);
    // 198 characters without a blank need 1188 pt at size 12, more than twice the 515.28 between
    // the margins, so breaking at blanks alone cannot make it fit.
    const std::string url = "https://songs.example.org/" + std::string(160, 'a') + "/chords.html";
    const struct {
        const char* name;
        bool inTitle, inNote, inLabel;
    } cases[] = {{"title", true, false, false}, {"note", false, true, false}, {"heading", false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SongSheet sheet = song({lyrics(3, c.inLabel ? std::optional<std::string>("Source: " + url) : std::nullopt)});
        if (c.inTitle) sheet.title = "Song " + url;
        if (c.inNote) sheet.note = "From " + url;
        const SheetLayout layout = engine.layout(sheet, freeAt(12));
        std::size_t pieces = 0;
        for (const auto& page : layout.pages) {
            for (const auto& t : texts(page)) {
                const double width = measurer.width(t.text, t.font, t.size, t.letterSpacing);
                EXPECT_GE(t.x, 40 - 1e-6) << t.text;
                EXPECT_LE(t.x + width, 595.28 - 40 + 1e-6) << t.text;
                // Headings are printed in upper case, so the long run of letters is looked for in
                // both cases.
                if (t.text.find("AAAA") != std::string::npos || t.text.find("aaaa") != std::string::npos) ++pieces;
            }
        }
        EXPECT_GE(pieces, 2u) << "the address was not cut into lines";
    }
}

}  // namespace
}  // namespace bramet
