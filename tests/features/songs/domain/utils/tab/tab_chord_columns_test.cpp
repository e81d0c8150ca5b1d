/*
 * Pins how a line of chords right above a tab block is mapped to columns, and how a repeat note
 * right below one is recognised. The ruler check looks at the next line and the repeat check at
 * the previous one; both take pointers, with null for no neighbour.
 */
#include "features/songs/domain/utils/tab/tab_chord_columns.hpp"

#include <gtest/gtest.h>

#include "features/songs/domain/parsers/chordpro_parser.hpp"

namespace bramet {
namespace {

// Throws unless the text parses to exactly one line, so a change in how the parser splits text
// stops the test instead of comparing a wrong line.
ChordProLine lineOf(const std::string& text) {
    auto doc = ChordProParser::parse(text);
    if (doc.lines.size() != 1) throw std::runtime_error("expected one line: " + text);
    return doc.lines.front();
}

// The five text lines of the block parse to a single line. The static keeps its address fixed, as
// the tests pass pointers to it.
const ChordProLine& tabBlock() {
    static const ChordProLine k = lineOf("{start_of_tab}\ne|--0--|\nB|--1--|\nG|--0--|\n{end_of_tab}");
    return k;
}

TEST(ChordColumnsTest, columnsOfARuler) {
    struct Case {
        const char* line;
        std::vector<int> columns;
        std::vector<std::string> names;  // chord or annotation
    };
    // A chord takes its written width, brackets included: in "[G]   [C]" the C lands at 3 + 3 = 6.
    // "[* Riff]" takes 8, so G follows at 9, but the bar "[* |]" takes one column and G follows at
    // 1 + 1 = 2.
    const Case cases[] = {
        {"[G]   [C]", {0, 6}, {"G", "C"}},
        {"[* |] [G]", {0, 2}, {"|", "G"}},
        {"[* Riff] [G]", {0, 9}, {"Riff", "G"}},
        {"  [Am7]  [D/F#] [G]", {2, 9, 16}, {"Am7", "D/F#", "G"}},
        {"[G][C]", {0, 3}, {"G", "C"}},
        {"[G]\u00E9\u00E9[C]", {0, 5}, {"G", "C"}},  // columns count UTF-16 units
        {"no chords here", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto columns = chordColumnsOf(lineOf(c.line));
        std::vector<int> got;
        std::vector<std::string> names;
        for (const auto& col : columns) {
            got.push_back(col.column);
            names.push_back(col.segment.chord ? *col.segment.chord : col.segment.annotation.value_or("?"));
        }
        EXPECT_EQ(got, c.columns);
        EXPECT_EQ(names, c.names);
    }
}

TEST(ChordColumnsTest, emptyChordsAndAnnotationsOnlyAdvanceByTheirText) {
    ChordProLine line;
    line.segments = {ChordProSegment{std::string(), std::nullopt, "  "},
                     ChordProSegment{std::nullopt, std::string(), " "},
                     ChordProSegment{std::string("C"), std::nullopt, ""}};
    const auto columns = chordColumnsOf(line);
    ASSERT_EQ(columns.size(), 1u);
    // Two blanks and one blank give 2 + 1 = 3; the empty names add neither an entry nor any width.
    EXPECT_EQ(columns[0].column, 3);
    EXPECT_EQ(columns[0].segment.chord, "C");
    EXPECT_EQ(columns[0].toString().rfind("ChordColumn(column: 3, segment: ChordProSegment(", 0), 0u);
}

TEST(ChordColumnsTest, rulerOverTab) {
    const ChordProLine lyric = lineOf("[G]Hello there");
    // A ruler needs at least one chord, no text but blanks, and a tab block as the next line.
    const struct {
        const char* name;
        ChordProLine line;
        const ChordProLine* next;
        bool expected;
    } cases[] = {
        {"chords before a tab", lineOf("[G]   [C]"), &tabBlock(), true},
        {"chords and a bar before a tab", lineOf("[* |] [G]"), &tabBlock(), true},
        {"annotations only", lineOf("[* Riff]  [* |]"), &tabBlock(), false},
        {"before a lyric line", lineOf("[G]   [C]"), &lyric, false},
        {"last line of the document", lineOf("[G]   [C]"), nullptr, false},
        {"a lyric line before a tab", lyric, &tabBlock(), false},
        {"a directive before a tab", lineOf("{c: Intro}"), &tabBlock(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isChordRulerOverTab(c.line, c.next), c.expected);
    }
}

TEST(ChordColumnsTest, repeatNoteAfterTab) {
    const ChordProLine lyric = lineOf("Hello there");
    const struct {
        const char* line;
        bool afterTab;
        std::optional<std::string> expected;
    } cases[] = {
        {"[*x2]", true, "x2"},
        {"[* 2x ]", true, "2x"},
        {"[*X 3]", true, "X 3"},
        {"  [*x2]  ", true, std::nullopt},  // the leading blanks are a segment of their own
        {"[*x2 soft]", true, std::nullopt},
        {"[*2]", true, std::nullopt},
        {"[*x2] again", true, std::nullopt},
        {"[x2]", true, std::nullopt},  // a chord, not an annotation
        {"x2", true, std::nullopt},    // a lyric
        {"[*x2][*x3]", true, std::nullopt},
        {"[*x2]", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ChordProLine line = lineOf(c.line);
        // The second argument is the line before. The result is the annotation's trimmed text,
        // with its case and inner blank kept.
        EXPECT_EQ(repeatAfterTab(&line, c.afterTab ? &tabBlock() : &lyric), c.expected);
    }
    const ChordProLine x2 = lineOf("[*x2]");
    EXPECT_EQ(repeatAfterTab(nullptr, &tabBlock()), std::nullopt);
    EXPECT_EQ(repeatAfterTab(&x2, nullptr), std::nullopt);
}

}  // namespace
}  // namespace bramet
