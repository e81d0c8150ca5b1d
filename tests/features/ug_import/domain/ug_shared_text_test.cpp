/*
 * Checks the way from shared text or a fetched tab to a score draft. UgTabConversion turns page
 * content into ChordPro with key, capo and first settings; UgSharedText recognises text sent by
 * the app and puts chord tags into it. sharedTextToDraft joins the two: text with app-style
 * section labels goes through the markup converter and asks for the link, other chord sheets go
 * through the chords-over-lyrics path, and text without chord lines gives no draft.
 */
#include "features/ug_import/domain/parsers/ug_shared_text.hpp"

#include <gtest/gtest.h>

#include "features/songs/domain/models/score_content.hpp"
#include "features/ug_import/domain/parsers/shared_text_draft.hpp"
#include "features/ug_import/domain/parsers/ug_tab_conversion.hpp"
#include "features/ug_import/domain/parsers/ug_to_chordpro_parser.hpp"

namespace bramet {
namespace {

// The type is fixed to "Chords", and capo and author stay unset unless a test adds them.
UGTabContent sharedTabPage(std::string content, std::optional<std::string> key = std::nullopt, bool chordPro = false) {
    UGTabContent c;
    c.content = std::move(content);
    c.tonalityName = std::move(key);
    c.isChordPro = chordPro;
    c.type = "Chords";
    return c;
}

TEST(UgTabConversion, KeyFromTheConvertedChordsWinsOverThePageKey) {
    // Chords found in the text outweigh the key the page states. The page key is only the fallback
    // for text without chords, and with neither there is no key.
    EXPECT_EQ(UgTabConversion::of(sharedTabPage("[ch]Em[/ch]\nla [ch]C[/ch] la [ch]G[/ch] [ch]D[/ch] [ch]Em[/ch]", "F")).musicalKey,
              "Em");
    EXPECT_EQ(UgTabConversion::of(sharedTabPage("just words", "F")).musicalKey, "F");
    EXPECT_EQ(UgTabConversion::of(sharedTabPage("just words")).musicalKey, std::nullopt);
}

TEST(UgTabConversion, ChordProPageKeepsItsTextAndStatedKeyAndHasNoCapo) {
    // Here the stated key A stays although the chords are the ones that gave Em above: text that
    // is already ChordPro is not analysed again. The capo of 3 is dropped and the chords are not
    // moved.
    auto content = sharedTabPage("[Em]la [C]la [G]la [D]la", "A", true);
    content.capo = 3;
    const auto conversion = UgTabConversion::of(content);
    EXPECT_EQ(conversion.chordPro, "[Em]la [C]la [G]la [D]la");
    EXPECT_EQ(conversion.musicalKey, "A");
    EXPECT_EQ(conversion.capo, std::nullopt);
}

TEST(UgTabConversion, MarkupIsConvertedWithThePageCapoAndAuthor) {
    auto content = sharedTabPage("[ch]G[/ch]\nla");
    content.capo = 2;
    content.username = "jo";
    const auto conversion = UgTabConversion::of(content);
    // The capo of 2 raises G by two semitones to A, and the author goes into a directive on the
    // first line.
    EXPECT_EQ(conversion.chordPro, "{x_bramet_source_author: jo}\n[A]la");
    EXPECT_EQ(conversion.capo, 2);
    // A name made only of blanks counts as no author, so no directive is written.
    content.username = "   ";
    EXPECT_EQ(UgTabConversion::of(content).chordPro, "[A]la");
}

TEST(UgTabConversion, InitialSettingsByTypeAndCapo) {
    struct Case {
        const char* type;
        std::optional<int> capo;
        bool hasSettings;
        std::optional<InstrumentMode> mode;
    };
    // Settings exist only when there is something to store: a capo, or a type that names its
    // instrument. "Chords" names none, so with capo 3 it takes the mode passed in, keyboard, and
    // without a capo it gives nothing.
    const Case cases[] = {
        {"Chords", 3, true, InstrumentMode::keyboard},
        {"Chords", std::nullopt, false, std::nullopt},
        {"Bass Tabs", std::nullopt, true, InstrumentMode::bass},
        {"Tabs", std::nullopt, true, InstrumentMode::guitar},
        {"Ukulele Chords", 1, true, InstrumentMode::ukulele},
        {"Pro", std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) {
        UgTabConversion conversion{"", std::nullopt, c.capo, c.type};
        const auto settings = conversion.initialSettings("v1", InstrumentMode::keyboard);
        ASSERT_EQ(settings.has_value(), c.hasSettings) << c.type;
        if (!settings) continue;
        EXPECT_EQ(settings->scoreId, "v1");
        EXPECT_EQ(settings->instrumentMode, c.mode) << c.type;
        EXPECT_EQ(settings->capo, c.capo) << c.type;
        // The capo is stored as a capo and must not show up as a transposition as well.
        EXPECT_FALSE(settings->transposeOffset);
    }
}

TEST(UgSharedText, SectionLabelsNeedAWordOfThreeLetters) {
    struct Case { const char* text; bool fromApp; };
    // The label must stand alone on its line, though blanks around it are fine. "[Am]" has only
    // two letters and is taken for a chord; "[Amaj7]" passes because the rule counts letters and
    // does not recognise chord names.
    const Case cases[] = {
        {"[Chorus]\nG  C\nla la", true},
        {"  [Verse 1]  \nla", true},
        {"[Am]\nla", false},
        {"[Amaj7]\nla", true},
        {"la [Chorus] la", false},
    };
    for (const auto& c : cases) EXPECT_EQ(UgSharedText::looksLikeUgApp(c.text), c.fromApp) << c.text;
}

TEST(UgSharedText, MarkupKeepsTheGapsWhileNamesChangeLength) {
    // Italian names become letter names and the line ending becomes a plain newline. The three
    // blanks are kept as they are, so later chords shift left when a name gets shorter.
    EXPECT_EQ(UgSharedText::toUgMarkup("DO   SOL/SI\r\nla"), "[ch]C[/ch]   [ch]G/B[/ch]\nla");
    EXPECT_EQ(UgSharedText::toUgMarkup("SOL  RE"), "[ch]G[/ch]  [ch]D[/ch]");
    // A single letter on its own line is tagged here, unlike in tagUntaggedChordLines, which
    // leaves it alone.
    EXPECT_EQ(UgSharedText::toUgMarkup("A\nla"), "[ch]A[/ch]\nla");
    // After the converter G stands at column 0 and D at column 3.
    const auto parsed = UGToChordProParser::parse(UgSharedText::toUgMarkup("SOL  RE\nHello friend"));
    EXPECT_EQ(parsed.chordPro, "[G]Hel[D]lo friend");
}

TEST(UgSharedText, UntaggedChordLinesAreTaggedAsWritten) {
    // Names are tagged without translation, so "DOm" stays. The lone "E" could be a word and is
    // left, and a line that already holds a tag is not touched, not even its bare C.
    EXPECT_EQ(UgSharedText::tagUntaggedChordLines(u"Am   DOm\nla\nE\n[ch]G[/ch] C"),
              u"[ch]Am[/ch]   [ch]DOm[/ch]\nla\nE\n[ch]G[/ch] C");
}

TEST(SharedTextToDraft, AppTextTakesTheMarkupRoadAndAsksForTheLink) {
    // Once SOL has become G, five blanks put D at column 6, which is where "my" begins.
    const auto draft = sharedTextToDraft("[Chorus]\nSOL     RE\nHello my friend", std::nullopt);
    ASSERT_TRUE(draft);
    EXPECT_TRUE(draft->showLinkHint);
    // get_if gives null if the score holds another kind of content, hence the ASSERT before the
    // pointer is used. It points into the draft, which must stay alive.
    const auto* content = std::get_if<TextContent>(&draft->score.content());
    ASSERT_TRUE(content);
    EXPECT_EQ(content->rawChordPro, "{c: Chorus}\n[G]Hello [D]my friend");
    EXPECT_EQ(draft->score.title(), "");
    EXPECT_FALSE(draft->settings);  // no capo, no type
}

TEST(SharedTextToDraft, OtherChordSheetsGoThroughChordsOverLyrics) {
    // "Chorus" without brackets is no app label, so there is no link hint. SOL stands at column 6
    // in the text as written, again over "my".
    const auto draft = sharedTextToDraft("Chorus\nDO    SOL\nHello my friend", InstrumentMode::guitar);
    ASSERT_TRUE(draft);
    EXPECT_FALSE(draft->showLinkHint);
    const auto* content = std::get_if<TextContent>(&draft->score.content());
    ASSERT_TRUE(content);
    EXPECT_NE(content->rawChordPro.find("[C]Hello"), std::string::npos) << content->rawChordPro;
    EXPECT_NE(content->rawChordPro.find("[G]my"), std::string::npos) << content->rawChordPro;
}

// A shared sheet names its song as a paste does (header directives), else by
// a heading of its first lines; the name never stays in the song's text.
TEST(SharedTextToDraft, TitleAndArtistComeFromDirectivesOrTheFirstLines) {
    struct Case {
        const char* name;
        std::string text;
        std::string title;
        std::optional<std::string> artist;
        std::string notInText;  // what the text no longer holds ("" for nothing)
    };
    // A heading is one or two lines closed off by a blank line before the first chords. A second
    // line gives the artist, with a leading "by" removed, and " - " splits a single line into
    // both. Section names, chord lines and longer blocks are left in the song, and then the title
    // stays empty.
    const Case cases[] = {
        {"directives", "{title: Harbor Lights}\n{artist: Jo Lane}\nC        G\nHello harbor lights", "Harbor Lights",
         "Jo Lane", "{title"},
        {"title and artist lines", "Harbor Lights\nJo Lane\n\nC        G\nHello harbor lights", "Harbor Lights",
         "Jo Lane", "Jo Lane"},
        {"a 'by' line", "\n\nHarbor Lights\nby Jo Lane\n\nC        G\nHello harbor lights", "Harbor Lights",
         "Jo Lane", "by Jo"},
        {"title - artist", "Harbor Lights - Jo Lane\n\nC        G\nHello harbor lights", "Harbor Lights", "Jo Lane",
         "Harbor Lights"},
        {"a title alone", "Harbor Lights\n\nC        G\nHello harbor lights", "Harbor Lights", std::nullopt,
         "Harbor"},
        {"no blank line: the first lines are the song", "Harbor Lights\nC        G\nHello harbor lights", "",
         std::nullopt, ""},
        {"a section first", "Verse 1\n\nC        G\nHello harbor lights", "", std::nullopt, ""},
        {"a chord line first", "C        G\nHello harbor lights\n\nAm   F\nCarry me home", "", std::nullopt, ""},
        {"three lines are no heading", "One\nTwo\nThree\n\nC        G\nHello harbor lights", "", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto draft = sharedTextToDraft(c.text, std::nullopt);
        ASSERT_TRUE(draft);
        EXPECT_EQ(draft->score.title(), c.title);
        EXPECT_EQ(draft->score.artist(), c.artist);
        const auto* content = std::get_if<TextContent>(&draft->score.content());
        ASSERT_TRUE(content);
        // Taking the heading out must not disturb the song: the first chord still has to sit on
        // "Hello".
        EXPECT_NE(content->rawChordPro.find("[C]Hello"), std::string::npos) << content->rawChordPro;
        // The guard is needed because an empty string is found at position 0 of any text, which
        // would fail the check.
        if (!c.notInText.empty()) EXPECT_EQ(content->rawChordPro.find(c.notInText), std::string::npos) << content->rawChordPro;
    }
}

TEST(SharedTextToDraft, ProseWithoutChordLinesGivesNothing) {
    EXPECT_FALSE(sharedTextToDraft("Look at this song, it is great\nsee you tomorrow", std::nullopt));
}

}  // namespace
}  // namespace bramet
