/*
 * Checks reading and replacing a song's descriptive details, such as composer or year, as an
 * ordered list of key and value pairs. read gathers them from wherever they stand alone on a line;
 * write removes the old ones and puts the given list at the top. Details written this way must
 * read back equal, and writing them again must change nothing.
 */
#include "features/songs/domain/utils/chordpro/song_details.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

using Details = std::vector<DirectivePair>;

TEST(SongDetails, ReadsDetailsInAllTheirForms) {
    const char* text =
        "{title: Song}\n"
        "{composer: Ann}\n"
        "{meta: Lyricist Bob}\n"
        "{st: Live}\n"
        "{meta: Producer Carl}\n"
        "{meta: tempo 90}\n"
        "{meta: x_private 1}\n"
        "{meta: sortTitle Song}\n"
        "{Year: 1999}\n"
        "[C]La {album: not alone on its line}\n"
        "{copyright:}\n"
        "{c: Chorus}";
    const Details expected{{"composer", "Ann"}, {"lyricist", "Bob"}, {"subtitle", "Live"}, {"Producer", "Carl"},
                           {"year", "1999"}};
    EXPECT_EQ(SongDetails::read(text), expected);
    EXPECT_TRUE(SongDetails::read("no directive").empty());
}

TEST(SongDetails, WritesDetailsAtTheTop) {
    struct Case { const char* name; const char* text; Details details; const char* result; };
    // The given list replaces all details, so the subtitle vanishes when the list lacks it. In
    // {meta: ...} a blank ends the name, hence Record_label. A closing brace or a line break in a
    // value would end the directive early, so they become a parenthesis and a blank.
    const Case cases[] = {
        {"replaces every form", "{title: S}\n{meta: composer Old}\n\n[C]la\n{st: Old sub}",
         {{"composer", "Ann"}, {"album", "First"}},
         "{composer: Ann}\n{album: First}\n\n{title: S}\n\n[C]la"},
        {"free names go into meta", "la", {{"Producer", "Bob"}, {"Record label", "X"}},
         "{meta: Producer Bob}\n{meta: Record_label X}\n\nla"},
        {"detail names are compared as written", "la", {{"Composer", "Ann"}}, "{meta: Composer Ann}\n\nla"},
        {"empty keys and values are skipped", "la", {{"", "x"}, {"year", "  "}, {" year ", " 2001 "}},
         "{year: 2001}\n\nla"},
        {"removing all details", "{year: 1}\n\nla", {}, "la"},
        {"nothing to write or remove", "la\n", {{"year", ""}}, "la\n"},
        {"empty text", "", {{"year", "2001"}}, "{year: 2001}"},
        {"CRLF text gets CR lines", "{year: 1}\r\nla\r\n", {{"year", "2"}}, "{year: 2}\r\n\r\nla\r\n"},
        {"values stay inside their directive", "la", {{"copyright", "A}\nB"}, {"Odd}key", "v"}},
         "{copyright: A) B}\n{meta: Odd)key v}\n\nla"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SongDetails::write(c.text, c.details), c.result) << c.name;
    }
}

TEST(SongDetails, SameDetailsLeaveTheTextUnchangedWhereverTheyStand) {
    // The details stand between lyric lines on purpose: rewriting would move them to the top, so
    // equal details must skip the rewrite.
    const char* text = "[C]la\n{composer: Ann}\n{meta: Producer Bob}\n[G]lo";
    EXPECT_EQ(SongDetails::write(text, {{"composer", "Ann"}, {"Producer", "Bob"}}), text);
}

TEST(SongDetails, WrittenDetailsReadBack) {
    const Details details{{"composer", "Ann"}, {"Producer", "Bob Jr"}, {"subtitle", "Live"}, {"year", "2001"}};
    const std::string written = SongDetails::write("{title: S}\n[C]la", details);
    EXPECT_EQ(SongDetails::read(written), details);
    // A second write with the same list must not add another block or blank line.
    EXPECT_EQ(SongDetails::write(written, details), written);
}

}  // namespace
}  // namespace bramet
