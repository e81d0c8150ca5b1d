/*
 * Checks how the origin of a song is found and shown. The credit comes from a "thanks to" comment,
 * the author from a directive of the app's own, and the source name from the web address. label
 * joins the three, with the wording of the thanks supplied by the caller, here by english.
 */
#include "features/songs/domain/utils/chordpro/source_note.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

std::string english(const std::string& name) {
    return "Thanks to " + name;
}

TEST(SourceNote, CreditsComeFromThanksComments) {
    struct Case { const char* text; const char* credit; };
    // The first matching comment wins. A name must follow "thanks to", the words must be whole,
    // and the directive must stand alone on its line.
    const Case cases[] = {
        {"{c: with thanks to Ann Smith}", "Ann Smith"},
        {"{comment: Thanks to Bob}", "Bob"},
        {"  {CI :  THANKS TO  Carl }  ", "Carl"},
        {"{comment_box: thanks to Dana}", "Dana"},
        {"{c: Intro}\n{c: thanks to Eve}\n{c: thanks to Fay}", "Eve"},
        {"{c: thanks to}", nullptr},
        {"{c: thanksgiving to Ann}", nullptr},
        {"{title: thanks to Ann}", nullptr},
        {"la {c: thanks to Ann}", nullptr},
        {"no directives", nullptr},
    };
    for (const auto& c : cases) {
        const auto credit = SourceNote::creditOf(c.text);
        if (c.credit == nullptr) {
            EXPECT_FALSE(credit.has_value()) << c.text;
        } else {
            EXPECT_EQ(credit.value_or("none"), c.credit) << c.text;
        }
    }
    // This variant takes the inside of a directive without braces, and runs of blanks between the
    // words do not matter.
    EXPECT_EQ(SourceNote::creditOfDirective(" c: with  thanks to Ann ").value_or("none"), "Ann");
}

TEST(SourceNote, AuthorLinesAreHeldApart) {
    // The author line loses its outer blanks but keeps its capitals and inner blank, and it leaves
    // no empty line in the rest.
    const auto [authors, rest] = SourceNote::splitAuthor("{title: S}\n  {X_Bramet_Source_Author: Ann }  \n[C]la");
    EXPECT_EQ(authors, "{X_Bramet_Source_Author: Ann }\n");
    EXPECT_EQ(rest, "{title: S}\n[C]la");
    EXPECT_EQ(SourceNote::authorOf("[C]la\n{x_bramet_source_author:  Ann }").value_or("none"), "Ann");
    EXPECT_FALSE(SourceNote::authorOf("{x_bramet_source_author:   }").has_value());
    EXPECT_FALSE(SourceNote::authorOf("la {x_bramet_source_author: Ann}").has_value());
}

TEST(SourceNote, AuthorDirectiveKeepsTheNameInsideOneLine) {
    EXPECT_EQ(SourceNote::authorDirective("Ann"), "{x_bramet_source_author: Ann}");
    // A brace and a line break in the name would otherwise close the directive and start a second
    // one. They become a parenthesis and a blank, so the whole text reads back as one name.
    const std::string odd = SourceNote::authorDirective("Ann}\n{title: Hijack");
    EXPECT_EQ(odd, "{x_bramet_source_author: Ann) {title: Hijack}");
    EXPECT_EQ(SourceNote::authorOf(odd).value_or("none"), "Ann) {title: Hijack");
}

TEST(SourceNote, SourceNames) {
    struct Case { std::optional<std::string> url; const char* name; };
    const Case cases[] = {
        {std::nullopt, nullptr},
        {"https://tabs.ultimate-guitar.com/tab/x", "Ultimate Guitar"},
        {"https://www.chordie.com/x", "Chordie"},
        {"  https://www.Example.org/song  ", "example.org"},
        {"HTTP://music.example.org", "music.example.org"},
        {"ftp://example.org/x", nullptr},
        {"example.org/x", nullptr},
        {"https://www./x", nullptr},
        {"not a url", nullptr},
    };
    for (const auto& c : cases) {
        const auto name = SourceNote::sourceName(c.url);
        if (c.name == nullptr) {
            EXPECT_FALSE(name.has_value()) << c.url.value_or("(none)");
        } else {
            EXPECT_EQ(name.value_or("none"), c.name) << c.url.value_or("(none)");
        }
    }
}

TEST(SourceNote, LabelJoinsSourceAuthorAndThanks) {
    const char* withAuthor = "{x_bramet_source_author: Ann}\n{c: thanks to Bob}\n[C]la";
    // The author follows the source after a dash, and the thanks follow after a dot.
    EXPECT_EQ(SourceNote::label(withAuthor, "https://www.chordie.com/x", english).value_or("none"),
              "Chordie \u2013 Ann \u00B7 Thanks to Bob");
    EXPECT_EQ(SourceNote::label("{x_bramet_source_author: Ann}", "https://www.example.org/x", english).value_or("none"),
              "example.org \u2013 Ann");
    // The author is shown only beside a source, so without an address the thanks stand alone, and
    // an author with neither gives no label.
    EXPECT_EQ(SourceNote::label(withAuthor, std::nullopt, english).value_or("none"), "Thanks to Bob");
    EXPECT_FALSE(SourceNote::label("{x_bramet_source_author: Ann}", std::nullopt, english).has_value());
    EXPECT_FALSE(SourceNote::label("[C]la", "ftp://x.org", english).has_value());
}

}  // namespace
}  // namespace bramet
