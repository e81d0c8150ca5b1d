/*
 * Checks the conversions between stored ChordPro and the text in the editor's field, and two rules
 * of the editor's state. Opening splits off the author lines and converts the body to the current
 * mode; storing converts back and puts those lines on top. Switching modes converts the text and
 * finds a new line for the caret. The state tests cover recent chords and copying.
 */
#include "features/editor/domain/editor_session_text.hpp"

#include <gtest/gtest.h>

#include "core/text/text.hpp"
#include "features/editor/domain/editor_state.hpp"
#include "features/songs/domain/utils/chords/chord_utils.hpp"

namespace bramet {
namespace {

// The author line sits in the middle, with blanks around it and CR LF endings. It comes out
// trimmed and closed by a line feed, and the body joins up without a gap. Storing therefore moves
// it to the top instead of restoring its place, with the same result from both modes.
TEST(EditorSessionText, AuthorLinesStayOutOfTheFieldAndGoBackOnTop) {
    const std::string stored = "{title: X}\r\n[G]la\r\n  {X_Bramet_Source_Author: Ann}  \r\n[C]li";
    const SessionText split = splitSessionText(stored);
    EXPECT_EQ(split.authorLines, "{X_Bramet_Source_Author: Ann}\n");
    EXPECT_EQ(split.body, "{title: X}\n[G]la\n[C]li");
    for (const EditMode mode : {EditMode::chordPro, EditMode::visual}) {
        const std::string field = textForMode(split.body, mode);
        EXPECT_EQ(storedChordPro(split.authorLines, field, mode),
                  "{X_Bramet_Source_Author: Ann}\n{title: X}\n[G]la\n[C]li")
            << enumText(mode);
    }
}

// "Hello " is six units, so [C] stands at column 6 of the chord line. A line without chords gets
// no chord line, and the way back has to give the exact first text.
TEST(EditorSessionText, ModeSwitchRoundTrip) {
    const std::string chordPro = "{c: Chorus}\n[G]Hello [C]there\nplain";
    const std::string visual = convertForModeSwitch(chordPro, EditMode::chordPro, EditMode::visual);
    EXPECT_EQ(visual, "{Chorus}\n[G]   [C]\nHello there\nplain");
    EXPECT_EQ(convertForModeSwitch(visual, EditMode::visual, EditMode::chordPro), chordPro);
}

TEST(EditorSessionText, CaretLineAfterModeSwitch) {
    struct Case { const char* name; const char* oldText; int oldLine; const char* newText; EditMode to; int newLine; };
    const char* sevenLines = "0\n1\n2\n3\n4\n5\n6";
    // Lines count from 0. Going to visual doubles the line number, 3 to 6, to allow for chord
    // lines; going back keeps it, so 6 stays 6 unless the text is shorter, as with three lines,
    // where it becomes 2.
    const Case cases[] = {
        {"line 3 to visual line 6", sevenLines, 3, "a\nb\nc\nd\ne\nf\ng\nh", EditMode::visual, 6},
        {"visual line 6 back to ChordPro line 6", "a\nb\nc\nd\ne\nf\ng\nh", 6, sevenLines, EditMode::chordPro, 6},
        {"shorter text clamps to the last line", "a\nb\nc\nd\ne\nf\ng\nh", 6, "0\n1\n2", EditMode::chordPro, 2},
        {"first line", sevenLines, 0, sevenLines, EditMode::visual, 0},
    };
    for (const auto& c : cases) {
        const std::u16string oldText = text::toUtf16(c.oldText);
        const std::u16string newText = text::toUtf16(c.newText);
        int oldCaret = 0;
        // Each pass jumps to just after the next line feed, so the text must have at least oldLine
        // of them.
        for (int i = 0; i < c.oldLine; ++i) oldCaret = static_cast<int>(oldText.find(u'\n', oldCaret)) + 1;
        // The caret is passed one unit into the line, while the expected result is a line start:
        // the column is not carried over.
        const int caret = caretAfterModeSwitch(oldText, oldCaret + 1, newText, c.to);
        int expected = 0;
        for (int i = 0; i < c.newLine; ++i) expected = static_cast<int>(newText.find(u'\n', expected)) + 1;
        EXPECT_EQ(caret, expected) << c.name;
    }
}

// The stored key is in letters; latin renames it, while german leaves Bb as it is.
TEST(EditorSessionText, KeyReadsInTheUsersNotation) {
    struct Case { const char* stored; ChordNotation notation; const char* shown; };
    const Case cases[] = {
        {"G", ChordNotation::latin, "SOL"},
        {"Bb", ChordNotation::latin, "SIb"},
        {"Bb", ChordNotation::german, "Bb"},
        {"F#m", ChordNotation::angloSaxon, "F#m"},
        {"", ChordNotation::latin, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyTextForEditor(c.stored, c.notation, PreferredAccidentals::automatic), c.shown) << c.stored;
    }
}

// Using a chord again moves it to the front without doubling it, and the others keep their order.
TEST(EditorState, RecentChords) {
    const auto chord = [](const char* s) { return *ChordUtils::parseChord(s); };
    std::vector<MusicalChord> recent{chord("G"), chord("C"), chord("D")};
    EXPECT_EQ(EditorState::withRecentChord(recent, chord("C")),
              (std::vector<MusicalChord>{chord("C"), chord("G"), chord("D")}));
    std::vector<MusicalChord> full;
    for (const char* root : {"C", "D", "E", "F", "G", "A", "B"}) {
        for (const char* suffix : {"", "m", "7"}) full.push_back(chord((std::string(root) + suffix).c_str()));
    }
    // Seven roots with three suffixes make 21 chords, cut here to 20. Adding Bb, which isn't among
    // them, has to push out the last one, full[19], so full[18] ends the list.
    full.resize(20);
    const auto next = EditorState::withRecentChord(full, chord("Bb"));
    ASSERT_EQ(next.size(), 20u);
    EXPECT_EQ(next.front(), chord("Bb"));
    EXPECT_EQ(next.back(), full[18]);
}

TEST(EditorState, CopyWithAndTextForm) {
    const EditorState state;
    EXPECT_EQ(state.mode, EditMode::chordPro);
    EXPECT_FALSE(state.isDirty);
    // Only the named member changes; the mode, which isn't given, keeps its value.
    const EditorState next = state.copyWith({.isDirty = true});
    EXPECT_TRUE(next.isDirty);
    EXPECT_EQ(next.mode, EditMode::chordPro);
    EXPECT_EQ(enumText(EditMode::visual), "EditMode.visual");
}

}  // namespace
}  // namespace bramet
