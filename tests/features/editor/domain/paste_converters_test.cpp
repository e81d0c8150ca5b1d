/*
 * Checks how a paste is recognised and rewritten before it reaches the editor's field. Comparing
 * the values before and after gives the inserted text and the whole lines it touches. The filters
 * then tidy line endings, take out directives and turn chord sheets into the current mode's form,
 * reporting the last two through callbacks. Each callback gets the value to go back to on undo.
 */
#include "features/editor/domain/paste_converters.hpp"

#include <gtest/gtest.h>

#include "features/editor/domain/caret_text.hpp"

namespace bramet {
namespace {

using testing::at;
using testing::shown;

TEST(PastedRegion, FindsTheInsertionAndItsWholeLines) {
    struct Case { const char* name; const char* before; const char* after; std::optional<std::string> text;
                  int start; int end; };
    // The text is just what was inserted, while start and end cover whole lines: "XY" pasted into
    // "abcd" gives 4 to 10, all of "abXYcd". After a paste ending in a line feed the caret is on
    // the next line, which is included too. Text that didn't grow gives no region.
    const Case cases[] = {
        {"typed character", "ab|", "abc|", "c", 0, 3},
        {"paste in the middle of a line", "one\nab|cd\ntwo", "one\nabXY|cd\ntwo", "XY", 4, 10},
        {"paste ending in a line feed takes the next line", "a\n|b\nc", "a\nX\n|b\nc", "X\n", 2, 5},
        {"repeated characters count from the front", "aa|", "aaa|", "a", 0, 3},
        {"same-length replacement is no paste", "<ab>", "cd|", std::nullopt, 0, 0},
        {"deletion is no paste", "abc|", "ab|", std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        const auto region = PastedRegion::between(at(c.before), at(c.after));
        ASSERT_EQ(region.has_value(), c.text.has_value()) << c.name;
        // Both sides agree that there is no region, so there is nothing to read from either
        // optional.
        if (!region) continue;
        EXPECT_EQ(text::toUtf8(region->text), *c.text) << c.name;
        EXPECT_EQ(region->start, c.start) << c.name;
        EXPECT_EQ(region->end, c.end) << c.name;
    }
}

TEST(PastedRegion, ReplaceKeepsTheCaretsDistanceFromTheEnd) {
    // The caret is at 8 of 14 units, 6 from the end. The longer line makes 19 units, so it goes to
    // 13; with the line gone 7 units remain and it goes to 1.
    const TextEditValue pasted = at("one\nabXY|cd\ntwo");
    const auto region = PastedRegion::between(at("one\nab|cd\ntwo"), pasted);
    ASSERT_TRUE(region);
    EXPECT_EQ(shown(region->replaceIn(pasted, u"LONGER LINE")), "one\nLONGER LI|NE\ntwo");
    // An empty replacement takes the line feed after the region too: no blank
    // line is left; the caret still keeps its distance from the end.
    EXPECT_EQ(shown(region->replaceIn(pasted, u"")), "o|ne\ntwo");
}

// Collects what the callbacks report. Both write the same undoValue, so if both run in one paste
// the later one stays.
struct Recorded {
    int directiveCalls = 0;
    int convertedCalls = 0;
    std::optional<ChordProMetadataResult> metadata;
    std::optional<TextEditValue> undoValue;
};

// The callbacks hold a reference to recorded, so it has to outlive the returned filters.
EditorInputFilters filters(bool visual, Recorded& recorded) {
    EditorInputFilters f;
    f.directives.onDirectives = [&recorded](const ChordProMetadataResult& result, const TextEditValue& value) {
        ++recorded.directiveCalls;
        recorded.metadata = result;
        recorded.undoValue = value;
    };
    f.chordSheet.visual = visual;
    f.chordSheet.onConverted = [&recorded](const TextEditValue& value) {
        ++recorded.convertedCalls;
        recorded.undoValue = value;
    };
    return f;
}

TEST(EditorInputFilters, Pastes) {
    struct Case { const char* name; bool visual; const char* before; const char* after; const char* kept;
                  int directiveCalls; int convertedCalls; };
    // A chord line alone isn't converted, typed or pasted; it needs its lyric below. C stands at
    // column 9, after "Hello my ", so ChordPro puts it before "friend" and visual mode keeps it at
    // column 9. The U+2028 literal is split before "c", which would otherwise be read as another
    // hex digit of the escape.
    const Case cases[] = {
        {"CR LF become LF, caret after the paste", false, "x|", "xa\r\nb\r\n|", "xa\nb\n|", 0, 0},
        {"lone CR and U+2028", false, "|", "a\rb\xE2\x80\xA8" "c|", "a\nb\nc|", 0, 0},
        {"typed character", false, "G      |", "G      C|", "G      C|", 0, 0},
        {"single chord line without a line feed", false, "|", "G    C    D|", "G    C    D|", 0, 0},
        {"chord line over its lyric in ChordPro", false, "|", "G        C\nHello my friend|",
         "[G]Hello my [C]friend|", 0, 1},
        {"chord line over its lyric in visual", true, "|", "G        C\nHello my friend|",
         "[G]      [C]\nHello my friend|", 0, 1},
        {"inline ChordPro is left alone", false, "|", "[G]Hello\n[C]World|", "[G]Hello\n[C]World|", 0, 0},
        {"directive header leaves no blank lines", false, "|\nla", "{title: Song}\n{artist: Ann}\n{key: G}\n|\nla",
         "|la", 1, 0},
        {"directive header above a lyric", false, "|la", "{title: Song}\n{key: G}\n|la", "|la", 1, 0},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so the call counts start from zero.
        Recorded recorded;
        const TextEditValue kept = filters(c.visual, recorded).apply(at(c.before), at(c.after));
        EXPECT_EQ(shown(kept), c.kept) << c.name;
        EXPECT_EQ(recorded.directiveCalls, c.directiveCalls) << c.name;
        EXPECT_EQ(recorded.convertedCalls, c.convertedCalls) << c.name;
    }
}

TEST(EditorInputFilters, DirectivesGoToTheCallbackWithTheUnconvertedValue) {
    Recorded recorded;
    const TextEditValue pasted = at("{title: Song}\n{key: G}\n[G]Hello|");
    const TextEditValue kept = filters(false, recorded).apply(at("|"), pasted);
    ASSERT_TRUE(recorded.metadata);
    EXPECT_EQ(recorded.metadata->title, "Song");
    EXPECT_EQ(recorded.metadata->key, "G");
    // Undo gets the paste with its directives still in the text, while the field keeps only the
    // lyric line.
    EXPECT_EQ(recorded.undoValue, pasted);
    EXPECT_EQ(shown(kept), "[G]Hello|");
}

// Calls the directive step by itself: it returns the metadata with the new value, or nothing if
// the paste is to stay as it is.
TEST(EditorInputFilters, TitleInTheMiddleOfALineHandsTheWholeLine) {
    // The reader sees "Hello {title: T} world", which is no directive line: nothing moves.
    EXPECT_FALSE(DirectivePasteFormatter::convertPaste(at("Hello | world"), at("Hello {title: T}| world")));
    // A paste that starts mid-line and ends with a line feed takes the whole
    // first line and the line after it along.
    const auto converted =
        DirectivePasteFormatter::convertPaste(at("|\nla"), at("{title: T}\n{artist: A}\n|\nla"));
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->first.title, "T");
    EXPECT_EQ(converted->first.artist, "A");
}

// The undo value already has LF in place of CR LF, so undoing the chord conversion doesn't bring
// the carriage returns back.
TEST(EditorInputFilters, ChordSheetUndoValueIsThePasteAfterTheEarlierFilters) {
    Recorded recorded;
    filters(false, recorded).apply(at("|"), at("G        C\r\nHello my friend|"));
    ASSERT_TRUE(recorded.undoValue);
    EXPECT_EQ(shown(*recorded.undoValue), "G        C\nHello my friend|");
}

}  // namespace
}  // namespace bramet
