// Directives moved into the editor's fields, and the numbering of verse headings.
#include "features/editor/domain/editor_field_changes.hpp"

#include <gtest/gtest.h>

#include "features/editor/domain/caret_text.hpp"

namespace bramet {
namespace {

using testing::at;
using testing::shown;

// The position defaults to 0, so a later position of 1 shows that it was assigned while the link
// was appended.
ScoreMediaLink link(std::string url, int position = 0) {
    return ScoreMediaLink{.kind = ScoreMediaKind::other, .url = std::move(url), .position = position};
}

// Runs the real parser, so these tests cover the way from pasted text to field values and not only
// the last step.
ChordProMetadataResult parsed(std::string_view text) { return ChordProMetadataParser().extract(text); }

TEST(EditorFieldChanges, ValuesMoveIntoTheirFieldsWithTheirNotes) {
    // A change is a field with its new value, to be reported to the user of the result;
    // overwritten tells whether a different, filled value was lost.
    struct Case {
        const char* name;
        EditorFieldTexts before;
        const char* pasted;
        EditorFieldTexts after;
        std::vector<EditorFieldChange> changes;
        bool overwritten;
    };
    // Filling an empty field is a change but no overwrite, and an equal value is neither. In the
    // last case the notes follow the order of the fields, not of the paste: time comes first in
    // the text and last in the list. Only the tempo had a value, 90, and its replacement by 120 is
    // enough to set overwritten.
    const std::vector<Case> cases = {
        {"title into an empty field", {}, "{title: X}\nla", {.title = "X"}, {{EditorField::title, "X"}}, false},
        {"title over another", {.title = "Y"}, "{title: X}\nla", {.title = "X"}, {{EditorField::title, "X"}}, true},
        {"same value: no note", {.title = "X"}, "{title: X}\nla", {.title = "X"}, {}, false},
        {"every field in order",
         {.bpm = "90"},
         "{time: 6/8}\n{key: G}\n{tempo: 120}\n{title: T}\n{artist: A}\n{duration: 3:05}\nla",
         {.title = "T", .artist = "A", .key = "G", .bpm = "120", .duration = "3:05", .timeSignature = "6/8"},
         {{EditorField::title, "T"},
          {EditorField::artist, "A"},
          {EditorField::key, "G"},
          {EditorField::tempo, "120"},
          {EditorField::duration, "3:05"},
          {EditorField::timeSignature, "6/8"}},
         true},
    };
    for (const auto& c : cases) {
        const auto out = applyMetadataFields(c.before, std::nullopt, {}, parsed(c.pasted), ChordNotation::angloSaxon,
                                             PreferredAccidentals::automatic);
        EXPECT_EQ(out.texts, c.after) << c.name;
        EXPECT_EQ(out.changes, c.changes) << c.name;
        EXPECT_EQ(out.overwritten, c.overwritten) << c.name;
    }
}

// The key is stored in letters and written in the user's notation, so G becomes SOL. German is the
// exception: Bb stays Bb, although German usage calls that note B.
TEST(EditorFieldChanges, KeyInTheUsersNotationAndGermanAsLetters) {
    const auto latin = applyMetadataFields({}, std::nullopt, {}, parsed("{key: G}\nla"), ChordNotation::latin,
                                           PreferredAccidentals::automatic);
    EXPECT_EQ(latin.texts.key, "SOL");
    const auto german = applyMetadataFields({}, std::nullopt, {}, parsed("{key: Bb}\nla"), ChordNotation::german,
                                            PreferredAccidentals::automatic);
    EXPECT_EQ(german.texts.key, "Bb");
}

TEST(EditorFieldChanges, CapoIsNotedButNeverOverwritesAndLinksAppendQuietly) {
    // The version has capo 2 and the paste asks for 3: the new number is returned as pending and
    // noted, yet doesn't count as an overwrite.
    const auto capo = applyMetadataFields({.key = "C"}, 2, {}, parsed("{capo: 3}\nla"), ChordNotation::angloSaxon,
                                          PreferredAccidentals::automatic);
    EXPECT_EQ(capo.pendingCapo, 3);
    EXPECT_EQ(capo.changes, (std::vector<EditorFieldChange>{{EditorField::capo, "3"}}));
    EXPECT_FALSE(capo.overwritten);
    EXPECT_TRUE(capo.versionChanged);
    // With capo 3 already set, the same directive leaves no note and no version change.
    const auto same = applyMetadataFields({}, 3, {}, parsed("{capo: 3}\nla"), ChordNotation::angloSaxon,
                                          PreferredAccidentals::automatic);
    EXPECT_TRUE(same.changes.empty());
    EXPECT_FALSE(same.versionChanged);

    // Filled by hand, without the parser, to give one link the song already has and one that
    // occurs twice.
    ChordProMetadataResult found;
    found.mediaLinks = {link("https://a.example/1"), link("https://b.example/2"), link("https://b.example/2")};
    const auto links = applyMetadataFields({}, std::nullopt, {link("https://a.example/1")}, found,
                                           ChordNotation::angloSaxon, PreferredAccidentals::automatic);
    // Of three found links only one is new: the first is already there and the last repeats the
    // second. Stopping on a wrong size protects the indexing below.
    ASSERT_EQ(links.links.size(), 2U);
    EXPECT_EQ(links.links[1].url, "https://b.example/2");
    EXPECT_EQ(links.links[1].position, 1);
    // Links are added without a note, so songChanged is the sign that there is something to keep.
    EXPECT_TRUE(links.changes.empty());
    EXPECT_TRUE(links.songChanged);
}

// Headings are numbered from 1 by their order in the text, whatever number they had, and the caret
// is corrected for the changed lengths. With "{c:Verse}" growing from 9 to 12 units, a caret at 12
// after it moves to 15. A caret inside a rewritten heading goes to its end, while one at its very
// start stays.
TEST(EditorFieldChanges, VerseHeadingsAreNumberedInOrder) {
    struct Case {
        const char* name;
        const char* before;  // "|" marks the caret
        const char* after;   // empty: nothing to do
    };
    const std::vector<Case> cases = {
        {"new heading above an old one", "{c: Verse}|\nla\n{c: Verse 1}\nli", "{c: Verse 1}|\nla\n{c: Verse 2}\nli"},
        {"caret inside the heading", "{c: Ver|se}\nla", "{c: Verse 1}|\nla"},
        {"caret after: shifted by the growth", "{c:Verse}\nla|", "{c: Verse 1}\nla|"},
        {"caret at the start: not moved", "|{c: Verse 3}\nla", "|{c: Verse 1}\nla"},
        {"already numbered", "{c: Verse 1}\n{c: Verse 2}|", ""},
        {"lower-case verse left alone", "{c: verse}|\nla", ""},
        {"no heading", "Verses of a song|", ""},
    };
    for (const auto& c : cases) {
        const TextEditValue before = at(c.before);
        const auto out = renumberVerses(before.text, before.baseOffset);
        // Text that needs no change must give no result at all, not an equal copy, so there is
        // nothing further to compare.
        if (std::string(c.after).empty()) {
            EXPECT_FALSE(out.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(out.has_value()) << c.name;
        EXPECT_EQ(shown(TextEditValue{out->text, out->caret, out->caret}), c.after) << c.name;
    }
}

}  // namespace
}  // namespace bramet
