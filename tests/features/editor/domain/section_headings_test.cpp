/*
 * Checks inserting section headings and comments at the caret, and telling heading lines from
 * others. Each case runs from marked text to marked text, so the place of the new line, the
 * numbers of the verses and the caret are checked together. ChordPro headings are written as "{c:
 * Name}", visual ones as "{Name}".
 */
#include "features/editor/domain/section_headings.hpp"

#include <gtest/gtest.h>

#include "features/editor/domain/caret_text.hpp"

namespace bramet {
namespace {

using testing::at;
using testing::shown;

TEST(SectionHeadings, InsertSectionHeading) {
    struct Case { const char* name; const char* name16; bool visual; const char* before; const char* after; };
    // A heading goes below the caret's line without splitting it, but takes the place of a blank
    // line or another heading. In visual mode a chord line and its lyric count as a pair, so it
    // goes below both. A new verse between 1 and 2 becomes 2 and the old one 3; "{comment: Verse
    // 7}" is neither changed nor counted. A selection within one line is replaced, while one over
    // several lines is kept below the heading.
    const Case cases[] = {
        {"lyric line gets a verse below", "Verse", false, "Hello wo|rld\nnext", "Hello world\n{c: Verse 1}|\nnext"},
        {"a heading under the caret is replaced", "Chorus", false, "Hello world\n{c: Verse 1}|\nnext",
         "Hello world\n{c: Chorus}|\nnext"},
        {"blank line is replaced", "Bridge", false, "la\n|\nli", "la\n{c: Bridge}|\nli"},
        {"empty text", "Chorus", false, "|", "{c: Chorus}\n|"},
        {"no caret goes at the end", "Intro", false, "la", "la\n{c: Intro}|"},
        {"verses renumber in text order, caret at the new heading", "Verse", false,
         "{c: Verse 1}\nla\n|\n{c: Verse 2}\nli", "{c: Verse 1}\nla\n{c: Verse 2}|\n{c: Verse 3}\nli"},
        {"long comment name is left alone", "Verse", false, "{comment: Verse 7}\n|",
         "{comment: Verse 7}\n{c: Verse 1}|"},
        {"visual heading keeps chord line with its lyric", "Chorus", true, "[G]  |[C]\nHello\nnext",
         "[G]  [C]\nHello\n{Chorus}|\nnext"},
        {"visual verses", "Verse", true, "{Verse 4}\nla\n|", "{Verse 1}\nla\n{Verse 2}|"},
        {"single-line selection becomes its own line", "Solo", false, "ab <word> cd", "ab \n{c: Solo}|\n cd"},
        {"multi-line selection puts the heading above", "Tag", false, "x\nl<a\nl>i", "x\n{c: Tag}|\nla\nli"},
        {"multi-line selection from a heading replaces it", "Tag", false, "<{c: Outro}\nla>",
         "{c: Tag}|\nla"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(insertSectionHeading(at(c.before), text::toUtf16(c.name16), c.visual)), c.after) << c.name;
    }
}

TEST(SectionHeadings, InsertComment) {
    struct Case { const char* name; bool visual; const char* before; const char* after; };
    // Unlike a section, a comment doesn't replace the heading it is called on. Without selected
    // words the caret ends up inside the braces, ready for typing; a selected word is trimmed and
    // becomes the comment, with the caret after the closing brace.
    const Case cases[] = {
        {"on a heading a new empty comment goes below", false, "{c: Chorus}|\nla", "{c: Chorus}\n{c: |}\nla"},
        {"on a lyric line", false, "la|", "la\n{c: |}"},
        {"visual empty comment", true, "|", "{|}\n"},
        {"a selected word becomes the comment", false, "la\n< Bridge >\nli", "la\n{c: Bridge}|\nli"},
        {"a blank selection inserts an empty comment", false, "la\n<  >", "la\n{c: |}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(insertComment(at(c.before), c.visual)), c.after) << c.name;
    }
}

TEST(SectionHeadings, IsSectionHeadingLine) {
    struct Case { const char* line; bool heading; };
    // A comment directive counts whatever its text, even with none, in either case and with blanks
    // around it. Short braces and bare lines count only with a known section name, so "{Chorus}"
    // and "Verse 2:" pass while "{Hello}" doesn't.
    const Case cases[] = {
        {"{c: Chorus}", true},      {"  {comment_italic: softly}  ", true}, {"{CI : x}", true},
        {"{c:}", true},             {"{title: Chorus}", false},             {"{Chorus}", true},
        {"{Hello}", false},         {"Chorus", true},                       {"Verse 2:", true},
        {"(Bridge)", true},         {"Hello there", false},                 {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSectionHeadingLine(text::toUtf16(c.line)), c.heading) << c.line;
    }
}

}  // namespace
}  // namespace bramet
