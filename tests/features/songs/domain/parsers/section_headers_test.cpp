/*
 * Checks how SectionHeaders tells headings from chords and lyrics and writes them as {c: ...}
 * comments. plainToComment judges a whole line without brackets and may give nothing, while
 * bracketsToComments rewrites bracketed headings across a text and returns the rest as it was.
 * isChordName is tested by itself, since a bracket holding a chord has to stay a chord.
 */
#include "features/songs/domain/parsers/section_headers.hpp"

#include <gtest/gtest.h>

#include "core/text/text.hpp"

namespace bramet {
namespace {

// A null comment means the line must be refused. The heading has to fill the line: a number may
// follow it, but "Chorus x2" and "Chorus: la la" are lyrics. Outer blanks, parentheses and the
// colon are dropped, and the case is kept.
TEST(SectionHeaders, PlainHeadingsBecomeCommentsInTheWritersCase) {
    struct Case { const char* line; const char* comment; };
    const Case cases[] = {
        {"Chorus:", "{c: Chorus}"},
        {"chorus 2", "{c: chorus 2}"},
        {"(Pre-Chorus):", "{c: Pre-Chorus}"},
        {"VERSE II", "{c: VERSE II}"},
        {"CHORUS:", "{c: CHORUS}"},
        {"Tag", "{c: Tag}"},
        {"Solo", "{c: Solo}"},
        {"Coro:", "{c: Coro}"},
        {"rit.", "{c: rit.}"},
        {"(Interlude 2)", "{c: Interlude 2}"},
        {"  Ritornello  ", "{c: Ritornello}"},
        {"Post chorus", "{c: Post chorus}"},
        {"Estribillo:", "{c: Estribillo}"},
        {"Chorus x2", nullptr},
        {"Verse 1a", nullptr},
        {"My verse", nullptr},
        {"", nullptr},
        {"Chorus: la la", nullptr},
    };
    for (const auto& c : cases) {
        const auto comment = SectionHeaders::plainToComment(std::string_view(c.line));
        if (c.comment == nullptr) {
            EXPECT_FALSE(comment.has_value()) << c.line;
        } else {
            // A missing result is compared as "none", so the case fails with its line printed and
            // the loop goes on.
            EXPECT_EQ(comment.value_or("none"), c.comment) << c.line;
        }
    }
}

// Text behind a heading moves to its own line as a mark, but a remark already in "[*" form is not
// wrapped twice. "[Intro] [C] [G]" stays whole because chords follow the heading on its line.
TEST(SectionHeaders, BracketedHeadingsBecomeCommentsButChordsStay) {
    struct Case { const char* text; const char* result; };
    const Case cases[] = {
        {"[Chorus]", "{c: Chorus}"},
        {"  [Chorus]", "{c: Chorus}"},
        {"[Chorus] x2", "{c: Chorus}\n[* x2]"},
        {"[Chorus] [*x2]", "{c: Chorus}\n[*x2]"},
        {"[Verse 1] softly", "{c: Verse 1}\n[* softly]"},
        {"[Intro] [C] [G]", "[Intro] [C] [G]"},
        {"[Am] Hello", "[Am] Hello"},
        {"[*Riff]", "[*Riff]"},
        {"[N.C.]", "[N.C.]"},
        {"[(Am)]", "[(Am)]"},
        {"[Em Intro]", "{c: Em Intro}"},
        {"[Coda]", "{c: Coda}"},
        {"[Bridge]", "{c: Bridge}"},
        {"[Do]", "[Do]"},
        {"no bracket here\nnor here", "no bracket here\nnor here"},
        {"Hello [C] there", "Hello [C] there"},
        {"[Chorus]\nla la\n[Verse 2]", "{c: Chorus}\nla la\n{c: Verse 2}"},
        // Values stay inside their directive.
        {"[Outro {slow}]", "{c: Outro {slow)}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SectionHeaders::bracketsToComments(std::string_view(c.text)), c.result) << c.text;
    }
}

TEST(SectionHeaders, CleanStepJudgesTheContentButTheHeaderIsWrittenAsIs) {
    // An importer marks chords with its own characters; the clean step drops them.
    const SectionHeaders::Clean dropMarkers = [](std::string_view s) { return text::replaceAll(s, "\xC2\xA7", ""); };
    // With the clean step the content is judged as "Am" and the bracket stays, markers included.
    // The next check passes no step, so the same text is no chord name and becomes a comment.
    EXPECT_EQ(SectionHeaders::bracketsToComments("[\xC2\xA7" "Am\xC2\xA7]", dropMarkers), "[\xC2\xA7" "Am\xC2\xA7]");
    EXPECT_EQ(SectionHeaders::bracketsToComments("[\xC2\xA7" "Am\xC2\xA7]"), "{c: \xC2\xA7" "Am\xC2\xA7}");
    EXPECT_EQ(SectionHeaders::bracketsToComments("[Intro] [\xC2\xA7G\xC2\xA7]", dropMarkers), "[Intro] [\xC2\xA7G\xC2\xA7]");
    EXPECT_EQ(SectionHeaders::bracketsToComments("[Ritornello \xC2\xA7]", dropMarkers), "{c: Ritornello \xC2\xA7}");
}

// Parentheses and a star around a name do not count against it, and Latin names pass too. An empty
// string is no chord name.
TEST(SectionHeaders, ChordNamesIgnoreTheirMarks) {
    EXPECT_TRUE(SectionHeaders::isChordName(std::string_view("(Am7)")));
    EXPECT_TRUE(SectionHeaders::isChordName(std::string_view("G*")));
    EXPECT_TRUE(SectionHeaders::isChordName(std::string_view("Sol")));
    EXPECT_FALSE(SectionHeaders::isChordName(std::string_view("Chorus")));
    EXPECT_FALSE(SectionHeaders::isChordName(std::string_view("")));
}

}  // namespace
}  // namespace bramet
