/*
 * Checks the toolbar's edits on bracketed chords: finding the group at the caret, then inserting,
 * replacing, removing and moving it. Each case is a marked text that at() turns into a value, one
 * operation changes, and shown() writes out, so text and caret are compared together. In ChordPro
 * mode a group is ordinary text in the line; in visual mode chords have a line of their own, where
 * columns matter.
 */
#include "features/editor/domain/chord_toolbar_ops.hpp"

#include <gtest/gtest.h>

#include "features/editor/domain/caret_text.hpp"

namespace bramet {
namespace {

using testing::at;
using testing::shown;

TEST(ChordToolbarOps, ChordUnderCursorFollowsTheBrackets) {
    struct Case { const char* name; const char* value; std::optional<std::string> chord; };
    // The caret counts as on a chord from just after "[" to just after "]", but not before "[". In
    // the last case the first character takes two UTF-16 units, so the caret is at 5; counting
    // code points would give 4 and miss the place.
    const Case cases[] = {
        {"before the bracket", "|[Am]", std::nullopt},
        {"after the bracket", "[|Am]", "Am"},
        {"inside", "[A|m]", "Am"},
        {"before the closing bracket", "[Am|]", "Am"},
        {"just after the group", "[Am]|", "Am"},
        {"one past the group", "[Am]x|", std::nullopt},
        {"annotation is no chord", "[*Slowly|]", std::nullopt},
        {"unclosed", "[Am|", std::nullopt},
        {"no caret", "[Am]", std::nullopt},
        {"after a non-BMP character", "\xF0\x9F\x8E\xB8 [G|7]", "G7"},
    };
    for (const auto& c : cases) {
        const auto chord = chordUnderCursor(at(c.value));
        // Both sides are optionals, so a case without a chord passes only if none was found, and a
        // found chord is compared by its text.
        EXPECT_EQ(chord ? std::optional(chord->toString()) : std::nullopt, c.chord) << c.name;
    }
}

TEST(ChordToolbarOps, Edits) {
    enum Op { insert, replace, remove, left, right };
    struct Case { const char* name; Op op; EditMode mode; const char* before; const char* after; };
    const auto cp = EditMode::chordPro;
    const auto vis = EditMode::visual;
    // Inserting over a selection keeps the selected text. A visual insert uses the caret's column
    // in the line above: "Hello wo" is 8 units, so [D] starts at column 8 and [C] moves from 9 to
    // 12. Visual removal leaves three blanks for "[C]", so later chords keep their columns. A
    // visual move right at the line's end or before a letter adds a blank in front instead of
    // swapping.
    const Case cases[] = {
        {"insert at the caret", insert, cp, "Hel|lo", "Hel[D]|lo"},
        {"insert over a selection goes in at its base", insert, cp, "<Hel>lo", "[D]|Hello"},
        {"replace the whole group", replace, cp, "a[G|m7]b", "a[D]|b"},
        {"replace needs a chord under the caret", replace, cp, "a|[G]b", "a|[G]b"},
        {"remove in ChordPro", remove, cp, "a[G|]b", "a|b"},
        {"remove without a group", remove, cp, "ab|", "ab|"},
        {"left swaps with a neighbour group", left, cp, "[G][C|]", "[C|][G]"},
        {"left swaps with one character", left, cp, "a[G|]b", "[G|]ab"},
        {"left at the start", left, cp, "[G|]ab", "[G|]ab"},
        {"left across a line feed", left, cp, "ab\n[G|]c", "ab[G|]\nc"},
        {"left keeps a surrogate pair whole", left, cp, "\xF0\x9F\x8E\xB8[G|]", "[G|]\xF0\x9F\x8E\xB8"},
        {"right swaps with one character", right, cp, "a[G|]b", "ab[G|]"},
        {"right swaps with a neighbour group", right, cp, "[G|][Am]", "[Am][G|]"},
        {"right at the end", right, cp, "a[G|]", "a[G|]"},
        {"right keeps a surrogate pair whole", right, cp, "[G|]\xF0\x9F\x8E\xB8", "\xF0\x9F\x8E\xB8[G|]"},
        {"visual insert lands in the chord line above, the caret stays put", insert, vis, "[G]      [C]\nHello wo|rld",
         "[G]     [D] [C]\nHello wo|rld"},
        {"visual insert into a short chord line goes at its end", insert, vis, "[G]\nHello wo|rld",
         "[G][D]\nHello wo|rld"},
        {"visual insert without a chord line above", insert, vis, "Hel|lo", "Hel|[D]lo"},
        {"visual insert on a chord line", insert, vis, "[G]  |\nHello", "[G]  |[D]\nHello"},
        {"visual insert under a directive line", insert, vis, "{Chorus}\nHel|lo", "{Chorus}\nHel|[D]lo"},
        {"visual remove keeps the columns", remove, vis, "[G]   [C|]\nla", "[G]   |   \nla"},
        {"visual left over a blank", left, vis, "[G]   [C|]", "[G]  [C|] "},
        {"visual left swaps groups", left, vis, "[G][C|]", "[C|][G]"},
        {"visual left at the line start", left, vis, "[C|]", "[C|]"},
        {"visual right at the line end grows the line", right, vis, "[G|]", " [G|]"},
        {"visual right over a blank", right, vis, "[G|] [C]", " [G|][C]"},
        {"visual right swaps groups", right, vis, "[G|][Am]", "[Am][G|]"},
        {"visual right before a letter", right, vis, "[G|]x", " [G|]x"},
        {"visual second line", right, vis, "la\n[G|] [C]", "la\n [G|][C]"},
    };
    for (const auto& c : cases) {
        const TextEditValue value = at(c.before);
        TextEditValue result;
        // Replacing takes no mode, and both moves share one function, with -1 for left and +1 for
        // right. A moved group takes the caret along at the same place inside its brackets.
        switch (c.op) {
            case insert: result = insertChordAtCursor(value, u"[D]", c.mode); break;
            case replace: result = replaceChordUnderCursor(value, u"[D]"); break;
            case remove: result = removeChordUnderCursor(value, c.mode); break;
            case left: result = moveChordUnderCursor(value, -1, c.mode); break;
            case right: result = moveChordUnderCursor(value, +1, c.mode); break;
        }
        EXPECT_EQ(shown(result), c.after) << c.name;
    }
}

}  // namespace
}  // namespace bramet
