/*
 * Checks the booklet layout: contents pages first, then the songs in order, with blank pages held
 * for PDF scores. The helpers build small booklets and read text marks back by content or by
 * baseline, and the fixed measurer lets the tests compute exact positions. In the contents, row r
 * has its baseline at the header height plus r times 1.8 sizes plus one size, so the expected rows
 * follow from the font size alone. Printed page numbers count from 1, while indexes into the pages
 * count from 0.
 */
#include "features/print/domain/services/booklet_layout_engine.hpp"

#include <gtest/gtest.h>

#include "features/print/domain/fixed_measurer.hpp"

namespace bramet {
namespace {

using test::FixedMeasurer;

// Both sizes are in points and must match the A4 paper of the default options, which these tests
// lay out on.
constexpr double kA4Height = 841.89;
constexpr double kA4Width = 595.28;

// The first field of a chunk is its chord, left empty here, so every line is plain text.
SongSheet sheetOf(const std::string& title, int lines) {
    SongSheet sheet;
    sheet.title = title;
    SheetSection section;
    for (int i = 0; i < lines; ++i)
        section.lines.push_back(LyricSheetLine{{SheetChunk{std::nullopt, std::nullopt, "line " + std::to_string(i)}}});
    sheet.sections.push_back(std::move(section));
    return sheet;
}

BookletEntry textSong(const std::string& title, std::optional<std::string> artist = std::nullopt, int lines = 4) {
    return SheetBookletEntry{title, std::move(artist), sheetOf(title, lines)};
}

// Each of these four-line songs fits one page, so song n lands on page n plus the number of
// contents pages.
Booklet bookletOf(int songs) {
    Booklet booklet;
    booklet.title = "Friday Gig";
    booklet.labels.subtitle = std::to_string(songs) + " songs";
    for (int i = 0; i < songs; ++i) booklet.entries.push_back(textSong("Song " + std::to_string(i + 1)));
    return booklet;
}

std::vector<TextMark> texts(const SheetPage& page) {
    std::vector<TextMark> out;
    for (const auto& m : page.marks)
        if (auto* t = std::get_if<TextMark>(&m)) out.push_back(*t);
    return out;
}

// Returns the first mark with exactly this text, or null. The pointer refers into the page, so the
// page must outlive it.
const TextMark* findText(const SheetPage& page, const std::string& text) {
    for (const auto& m : page.marks)
        if (auto* t = std::get_if<TextMark>(&m); t && t->text == text) return t;
    return nullptr;
}

// The texts of the contents rows that sit on `baseline`.
std::vector<std::string> rowAt(const SheetPage& page, double baseline) {
    // Texts come in the order of the marks, not from left to right: number, page, title, then
    // artist. The tolerance absorbs rounding in the computed baseline.
    std::vector<std::string> row;
    for (const auto& t : texts(page))
        if (std::abs(t.y - baseline) < 0.01) row.push_back(t.text);
    return row;
}

TEST(BookletTest, OnlyBreaksBetweenTwoEntriesArePrinted) {
    Booklet booklet = bookletOf(3);
    // A key is the number of entries before the break. With 3 entries only 1 and 2 lie between two
    // of them, so 0, 3 and -1 are dropped.
    booklet.breaks = {{0, "before"}, {1, "one"}, {2, "two"}, {3, "after"}, {-1, "odd"}};
    EXPECT_EQ(booklet._betweenBreaks(), (std::map<int, std::string>{{1, "one"}, {2, "two"}}));
}

// Each row takes 1.8 times the size, so 18 rows at 20 pt need 648 pt and 19 would need 684. Forty
// rows need 828 pt even at the floor of 11.5, which leaves too little of the 841.89 pt page for
// the header.
TEST(BookletLayoutEngineTest, ContentsSizeShrinksFromTwentyInHalfPoints) {
    struct Case {
        int rows;
        double size;
    };
    // 18 rows fit at 20; 19 need 19 (19.5 still holds only 18); 40 never fit, so the floor.
    for (const Case& c : {Case{1, 20}, Case{18, 20}, Case{19, 19}, Case{25, 15}, Case{40, 11.5}}) {
        EXPECT_DOUBLE_EQ(BookletLayoutEngine::indexFontSize(c.rows, kA4Height), c.size) << c.rows << " rows";
    }
}

TEST(BookletLayoutEngineTest, TenSongsAndTwoPausesFillOneContentsPage) {
    const FixedMeasurer measurer;
    Booklet booklet = bookletOf(10);
    booklet.breaks = {{0, "— Too early —"}, {3, "— Break —"}, {7, "— Break (5 min) —"}, {10, "— Too late —"}};
    const BookletLayout layout = BookletLayoutEngine(measurer).layout(booklet, PrintOptions{});

    EXPECT_EQ(layout.songCount, 10);
    EXPECT_EQ(layout.pages.size(), 11u);  // one contents page, one page per short song
    const SheetPage& contents = layout.pages[0];
    ASSERT_NE(findText(contents, "Friday Gig"), nullptr);
    ASSERT_NE(findText(contents, "10 songs"), nullptr);
    EXPECT_EQ(findText(contents, "— Too early —"), nullptr);
    EXPECT_EQ(findText(contents, "— Too late —"), nullptr);

    // 12 rows at 20 pt: the break before song 4 takes row 3, so song 4 sits on row 4.
    const double d = 20, top = BookletLayoutEngine::indexHeaderHeight(d);
    // Song 1 is on page 2 because the contents take page 1. The break uses up a row but neither a
    // song number nor a page, so song 4 keeps page 5.
    EXPECT_EQ(rowAt(contents, top + d), (std::vector<std::string>{"1.", "2", "Song 1"}));
    EXPECT_EQ(rowAt(contents, top + 3 * 1.8 * d + d), (std::vector<std::string>{"— Break —"}));
    EXPECT_EQ(rowAt(contents, top + 4 * 1.8 * d + d), (std::vector<std::string>{"4.", "5", "Song 4"}));
    EXPECT_EQ(rowAt(contents, top + 11 * 1.8 * d + d), (std::vector<std::string>{"10.", "11", "Song 10"}));

    // A break line is centred between the margins; numbers end where the widest ("10.") ends.
    const TextMark* pause = findText(contents, "— Break —");
    EXPECT_NEAR(pause->x + measurer.width(pause->text, SheetFont::regular, d) / 2, kA4Width / 2, 0.01);
    EXPECT_EQ(pause->ink, SheetInk::muted);
    const TextMark* one = findText(contents, "1.");
    // At 20 pt "10." is 30 wide and ends at 70, so "1.", 20 wide, starts at 50. Titles start 0.8
    // of the size further on, at 86.
    EXPECT_NEAR(one->x + measurer.width("1.", SheetFont::regular, d), 40 + measurer.width("10.", SheetFont::regular, d),
                0.01);
    EXPECT_NEAR(findText(contents, "Song 1")->x, 40 + measurer.width("10.", SheetFont::regular, d) + 0.8 * d, 0.01);
    // Page numbers end at the right margin: "2" is 10 wide, so it starts at 545.28.
    EXPECT_NEAR(findText(contents, "2")->x + measurer.width("2", SheetFont::bold, d), kA4Width - 40, 0.01);
}

TEST(BookletLayoutEngineTest, FortySongsContinueOnASecondContentsPageFromTheTop) {
    const FixedMeasurer measurer;
    const BookletLayout layout = BookletLayoutEngine(measurer).layout(bookletOf(40), PrintOptions{});
    // 33 rows fit under the header at 11.5 pt, the other 7 go on page 2; the first song is on page 3.
    const double d = 11.5;
    EXPECT_NE(findText(layout.pages[0], "33."), nullptr);
    EXPECT_EQ(findText(layout.pages[0], "34."), nullptr);
    // The second contents page has no header, so its rows start at the 40 pt margin. Song 34 is on
    // page 36, after two contents pages and 33 songs.
    EXPECT_EQ(rowAt(layout.pages[1], 40 + d), (std::vector<std::string>{"34.", "36", "Song 34"}));
    EXPECT_EQ(findText(layout.pages[1], "Friday Gig"), nullptr);
    EXPECT_EQ(rowAt(layout.pages[0], BookletLayoutEngine::indexHeaderHeight(d) + d),
              (std::vector<std::string>{"1.", "3", "Song 1"}));
    EXPECT_EQ(layout.pages.size(), 42u);
}

TEST(BookletLayoutEngineTest, PdfScoreTakesBlankPlaceholdersAtItsContentsPage) {
    const FixedMeasurer measurer;
    Booklet booklet = bookletOf(1);
    booklet.entries.push_back(PdfBookletEntry{"Scanned Waltz", "Trad.", "/scores/waltz.pdf", 3});
    booklet.entries.push_back(textSong("After"));
    const BookletLayout layout = BookletLayoutEngine(measurer).layout(booklet, PrintOptions{});

    ASSERT_EQ(layout.inserts.size(), 1u);
    // The insert holds a page index: contents is 0 and the first song 1, so the score starts at 2
    // and covers 2 to 4. The contents list prints that start as page 3.
    EXPECT_EQ(layout.inserts[0], (BookletPdfInsert{2, "/scores/waltz.pdf", 3}));
    ASSERT_EQ(layout.pages.size(), 6u);
    for (int p = 2; p < 5; ++p) EXPECT_TRUE(layout.pages[p].marks.empty()) << "placeholder " << p;
    const double d = 20, top = BookletLayoutEngine::indexHeaderHeight(d);
    EXPECT_EQ(rowAt(layout.pages[0], top + 1.8 * d + d), (std::vector<std::string>{"2.", "3", "Scanned Waltz", "Trad."}));
    EXPECT_EQ(rowAt(layout.pages[0], top + 2 * 1.8 * d + d), (std::vector<std::string>{"3.", "6", "After"}));
    // The song after the score carries the booklet's number of its page.
    const TextMark* number = findText(layout.pages[5], "6");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->font, SheetFont::bold);
    EXPECT_DOUBLE_EQ(number->y, kA4Height - 36 + 8);
    EXPECT_NE(findText(layout.pages[5], "After"), nullptr);
}

TEST(BookletLayoutEngineTest, PageNumbersOffLeaveContentsAndSongPagesUnnumbered) {
    const FixedMeasurer measurer;
    const BookletLayout layout = BookletLayoutEngine(measurer).layout(
        bookletOf(2), PrintOptions{}.copyWith({.pageNumbers = false}));
    const double d = 20, top = BookletLayoutEngine::indexHeaderHeight(d);
    EXPECT_EQ(rowAt(layout.pages[0], top + d), (std::vector<std::string>{"1.", "Song 1"}));
    for (std::size_t p = 1; p < layout.pages.size(); ++p) {
        // A page number would sit at 813.89, so no text at or below 805.89 means none was printed.
        for (const auto& t : texts(layout.pages[p])) EXPECT_LT(t.y, kA4Height - 36) << t.text;
    }
}

TEST(BookletLayoutEngineTest, LongTitlesAreCutBeforeThePageNumberAndArtistsNeedRoom) {
    const FixedMeasurer measurer;
    struct Case {
        const char* name;
        std::string title;
        std::optional<std::string> artist;
        bool titleCut;
        bool artistShown;
    };
    // At 10 pt a character this is 1200 wide, more than any row can hold.
    const std::string endless(120, 'w');
    const Case cases[] = {
        {"both fit", "Short", "The Band", false, true},
        {"title fills the row", endless, "The Band", true, false},
        // 40 characters, 10 pt each, leave 33 pt after the gap: under three times the row size (60).
        {"too little left for the artist", std::string(40, 't'), "The Band", false, false},
        {"empty artist", "Short", "", false, false},
    };
    for (const Case& c : cases) {
        Booklet booklet;
        booklet.title = "Set";
        booklet.entries.push_back(textSong(c.title, c.artist));
        const BookletLayout layout = BookletLayoutEngine(measurer).layout(booklet, PrintOptions{});
        const double d = 20, y = BookletLayoutEngine::indexHeaderHeight(d) + d;
        const std::vector<std::string> row = rowAt(layout.pages[0], y);
        // The title is read at index 2 below, so a shorter row has to stop the test here.
        ASSERT_GE(row.size(), 3u) << c.name;
        const TextMark* title = findText(layout.pages[0], row[2]);
        const TextMark* number = findText(layout.pages[0], "2");
        // The title must end 1.2 sizes (24 pt) before the page number. In the 40-character case it
        // runs from 76 to 476 while the limit is 521.28, so it stays whole but leaves too little
        // for the artist.
        EXPECT_LE(title->x + measurer.width(title->text, SheetFont::bold, d), number->x - 1.2 * d + 0.01) << c.name;
        EXPECT_EQ(title->text.ends_with("…"), c.titleCut) << c.name;
        EXPECT_EQ(row.size() == 4, c.artistShown) << c.name;
    }
}

TEST(BookletLayoutEngineTest, FitOnePageAppliesToEachSongOnItsOwn) {
    const FixedMeasurer measurer;
    Booklet booklet;
    booklet.title = "Set";
    booklet.entries.push_back(textSong("Long one", std::nullopt, 120));
    booklet.entries.push_back(textSong("Long two", std::nullopt, 120));
    const auto onePage = BookletLayoutEngine(measurer).layout(booklet, PrintOptions{});
    // One contents page plus one page for each song: the limit holds per song, not for the booklet
    // as a whole.
    EXPECT_EQ(onePage.pages.size(), 3u);
    const auto free = BookletLayoutEngine(measurer).layout(
        booklet, PrintOptions{}.copyWith({.columns = PrintColumns::one, .fontSize = 14, .fit = PrintFit::free}));
    EXPECT_GT(free.pages.size(), 3u);
}

TEST(BookletLayoutEngineTest, KeptSongLayoutsAreReusedOnlyForTheSameOptions) {
    const FixedMeasurer measurer;
    Booklet booklet = bookletOf(2);
    // Only the first song is given a key, so the lookup below can name its stored layout.
    std::get<SheetBookletEntry>(booklet.entries[0]).cacheKey = "first";
    auto kept = std::make_shared<BookletSongLayouts>();
    const PrintOptions small = PrintOptions{}.copyWith({.fontSize = 10, .fit = PrintFit::free});
    const PrintOptions large = small.copyWith({.fontSize = 30});
    const BookletLayout fresh = BookletLayoutEngine(measurer).layout(booklet, small);
    // This call fills the store, and its pages must equal those made without one.
    EXPECT_EQ(BookletLayoutEngine(measurer, kept).layout(booklet, small).pages, fresh.pages);
    // The store key joins the song's key and the printed options. An option that affects the
    // layout therefore has to appear in toString, or a layout made for other settings would be
    // reused.
    ASSERT_TRUE(kept->find("first\n" + small.toString()).has_value());
    // A toggle drops the first song: the kept layout of the other is never confused with it.
    Booklet second = booklet;
    second.entries.erase(second.entries.begin());
    EXPECT_EQ(BookletLayoutEngine(measurer, kept).layout(second, small).pages,
              BookletLayoutEngine(measurer).layout(second, small).pages);
    // Other options lay the song out again.
    EXPECT_EQ(BookletLayoutEngine(measurer, kept).layout(booklet, large).pages,
              BookletLayoutEngine(measurer).layout(booklet, large).pages);
}

TEST(BookletLayoutEngineTest, FitCutsWithAnEllipsisAndNoTrailingBlank) {
    const FixedMeasurer measurer;
    const BookletLayoutEngine engine(measurer);
    struct Case {
        std::string text;
        double width;  // at size 10 every character is 5 wide
        std::string expected;
    };
    // The ellipsis counts as one character. At width 45 nine characters fit, that is "Harbour "
    // and the ellipsis, and the blank before it is then removed. At width 2 not even the ellipsis
    // (5 wide) fits, yet it is still returned.
    for (const Case& c : {Case{"Fits", 20, "Fits"}, Case{"Harbour Lights", 45, "Harbour…"},
                          Case{"Ciao bella", 30, "Ciao…"}, Case{"Canción", 20, "Can…"}, Case{"Wide", 2, "…"}}) {
        EXPECT_EQ(engine.fit(c.text, SheetFont::regular, 10, c.width), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace bramet
