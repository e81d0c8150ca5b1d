#include "features/songs/domain/parsers/chordpro_metadata_parser.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

ChordProMetadataResult extract(std::string_view text) {
    return ChordProMetadataParser().extract(text);
}

TEST(ChordProMetadataParser, EmptyTextGivesTheEmptyResult) {
    EXPECT_EQ(extract(""), ChordProMetadataResult{});
}

TEST(ChordProMetadataParser, RepeatedDirectivesAndTheKeyBeforeTheBody) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::string> title;
        std::optional<std::string> artist;
        std::optional<std::string> key;
        std::optional<int> bpm;
        const char* body;
        bool hasMetadata;
    };
    const Case cases[] = {
        {"last title wins", "{title: A}\n{title: B}", "B", std::nullopt, std::nullopt, std::nullopt, "", true},
        {"subtitle counts as artist", "{artist: X}\n{st: Y}", std::nullopt, "Y", std::nullopt, std::nullopt, "", true},
        {"key change stays", "{key: G}\n[G]Hello\n{key: A}", std::nullopt, std::nullopt, "G", std::nullopt,
         "[G]Hello\n{key: A}", true},
        {"comment does not start the body", "{c: Intro}\n{key: G}\nla", std::nullopt, std::nullopt, "G", std::nullopt,
         "{c: Intro}\nla", true},
        {"soc starts the body", "{soc}\n{key: G}\nla", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         "{soc}\n{key: G}\nla", false},
        {"blank lines do not start the body", "\n  \n{key: D}\nla", std::nullopt, std::nullopt, "D", std::nullopt,
         "la", true},
        {"the file's comments do not start the body", "# from another app\n{key: E}\nla", std::nullopt,
         std::nullopt, "E", std::nullopt, "# from another app\nla", true},
        {"tempo as words stays", "{tempo: fast}\nla", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         "{tempo: fast}\nla", false},
        {"tempo as number", "{tempo: 96}\n{bpm: slow}\nla", std::nullopt, std::nullopt, std::nullopt, 96,
         "{bpm: slow}\nla", true},
        {"tempo out of range stays", "{tempo: 99999999999}", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         "{tempo: 99999999999}", false},
        {"broken title directive", "{title: My\n  Song}\nla", "My Song", std::nullopt, std::nullopt, std::nullopt,
         "la", true},
        {"escaped breaks fold", "{t: One\\nTwo}", "One Two", std::nullopt, std::nullopt, std::nullopt, "", true},
        {"value of only an escaped break stays", "{t: \\n}", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         "{t: \\n}", false},
        {"CRLF text", "{title: A}\r\n{artist: B}\r\nla\r\n", "A", "B", std::nullopt, std::nullopt, "la\n", true},
        {"nothing to take", "la\n{c: Chorus}", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         "la\n{c: Chorus}", false},
    };
    for (const auto& c : cases) {
        const auto r = extract(c.text);
        EXPECT_EQ(r.title, c.title) << c.name;
        EXPECT_EQ(r.artist, c.artist) << c.name;
        EXPECT_EQ(r.key, c.key) << c.name;
        EXPECT_EQ(r.bpm, c.bpm) << c.name;
        EXPECT_EQ(r.body, c.body) << c.name;
        EXPECT_EQ(r.hasMetadata, c.hasMetadata) << c.name;
    }
}

TEST(ChordProMetadataParser, ASubtitleIsADetailWhereTheEditorReads) {
    const auto r = ChordProMetadataParser().extract("{artist: X}\n{subtitle: Live}\n{st: Acoustic}\nla",
                                                    SubtitleLines::detail);
    EXPECT_EQ(r.artist, std::optional<std::string>("X"));
    EXPECT_EQ(r.body, "{subtitle: Live}\n{st: Acoustic}\nla");
}

TEST(ChordProMetadataParser, FieldDirectivesAndListenLinks) {
    const auto r = extract(
        "{title: Song}\n"
        "{x_bramet_listen: not a url}\n"
        "{x_bramet_listen: https://www.youtube.com/watch?v=abcdefghijk}\n"
        "{x_bramet_listen: https://example.org/take.mp3}\n"
        "{time: 6/8}\n"
        "{capo: 2}\n"
        "{duration: 3:30}\n"
        "\n"
        "[C]la\n"
        "{time: 3/4}");
    EXPECT_EQ(r.title, "Song");
    EXPECT_EQ(r.timeSignature, "6/8");
    EXPECT_EQ(r.capo, 2);
    EXPECT_EQ(r.durationSec, 210);
    EXPECT_EQ(r.body, "[C]la");
    ASSERT_EQ(r.mediaLinks.size(), 2u);
    EXPECT_EQ(r.mediaLinks[0].kind, ScoreMediaKind::youtube);
    EXPECT_EQ(r.mediaLinks[0].position, 0);
    EXPECT_EQ(r.mediaLinks[1].url, "https://example.org/take.mp3");
    EXPECT_EQ(r.mediaLinks[1].position, 1);
    EXPECT_FALSE(r.mediaLinks[1].label.has_value());
    EXPECT_TRUE(r.hasMetadata);
}

TEST(ChordProMetadataParser, AnUnusableLinkIsStillTakenOut) {
    const auto r = extract("{x_bramet_listen: not a url}\nla");
    EXPECT_TRUE(r.mediaLinks.empty());
    EXPECT_EQ(r.body, "la");
    EXPECT_TRUE(r.hasMetadata);
}

}  // namespace
}  // namespace bramet
