// Song, ScoreSettings, Tag, ScoreMediaLink and SetlistSettingsKey.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "features/songs/domain/models/score_media_link.hpp"
#include "features/songs/domain/models/score_settings.hpp"
#include "features/songs/domain/models/setlist_settings_key.hpp"
#include "features/songs/domain/models/song.hpp"
#include "features/songs/domain/models/tag.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;
// Microseconds since the Unix epoch, equal to 2024-03-05T14:07:09.120Z, the form in which the
// settings text below shows it.
const auto kT0 = std::chrono::system_clock::time_point(1'709'647'629'120'000us);

// Booklet, collection, cover and links are all set, so that a copy which wrongly clears or keeps
// one of them shows up.
Song sampleSong() {
    return Song{
        .uuid = "s1",
        .title = "T",
        .coverArtPath = "covers/old.jpg",
        .mediaLinks = {ScoreMediaLink{.kind = ScoreMediaKind::other, .url = "https://a.org"}},
        .collectionUuid = "c1",
        .bookletNumber = "7",
        .createdAt = kT0,
        .updatedAt = kT0,
    };
}

TEST(SongTest, CopyWithClearsOnlyBookletAndCollection) {
    const Song base = sampleSong();
    // A nullopt that is given means "clear", which is different from leaving the field out of the
    // changes.
    const Song moved = base.copyWith({.collectionUuid = std::nullopt});
    EXPECT_EQ(moved.collectionUuid, std::nullopt);  // the default collection
    EXPECT_EQ(moved.bookletNumber, "7");

    // The cover path reads a given nullopt as no change, unlike the booklet number in the same
    // call, so a copy cannot remove a cover this way.
    const Song kept = base.copyWith({.bookletNumber = std::nullopt, .coverArtPath = std::nullopt});
    EXPECT_EQ(kept.coverArtPath, "covers/old.jpg");
    EXPECT_EQ(kept.bookletNumber, std::nullopt);

    const std::vector<ScoreMediaLink> links{ScoreMediaLink{.kind = ScoreMediaKind::youtube, .url = "u"}};
    const Song repointed = base.copyWith({.coverArtPath = "covers/new.jpg", .mediaLinks = links});
    EXPECT_EQ(repointed.coverArtPath, "covers/new.jpg");
    EXPECT_EQ(repointed.mediaLinks, links);
    EXPECT_EQ(repointed.collectionUuid, "c1");
    // Equality here includes the timestamps, so copying by itself does not move updatedAt.
    EXPECT_EQ(base.copyWith({}), base);
}

TEST(ScoreSettingsTest, CopyWithClearsAndKeeps) {
    const ScoreSettings base{.scoreId = "v1", .fontSize = 18.0, .capo = 2, .updatedAt = kT0};
    const ScoreSettings noCapo = base.copyWith({.capo = std::nullopt});
    EXPECT_EQ(noCapo.capo, std::nullopt);
    EXPECT_EQ(noCapo.fontSize, 18.0);
    EXPECT_EQ(base.copyWith({}), base);
    // A score id is required, so the nullopt for it is ignored, while the same value given for
    // capo above clears it.
    const ScoreSettings changed = base.copyWith({.scoreId = std::nullopt, .capo = 3, .updatedAt = kT0 + 1s});
    EXPECT_EQ(changed.scoreId, "v1");
    EXPECT_EQ(changed.capo, 3);
    EXPECT_EQ(changed.updatedAt, kT0 + 1s);
    EXPECT_NE(changed, base);
    EXPECT_NE(changed.hash(), base.hash());
}

TEST(ScoreSettingsTest, TextAndJsonForms) {
    const ScoreSettings s{.scoreId = "v1",
                          .fontSize = 18.0,
                          .preferredAccidentals = PreferredAccidentals::automatic,
                          .instrumentMode = InstrumentMode::bass,
                          .updatedAt = kT0};
    // Unset members are written as null, the font size keeps its decimal, and the automatic
    // accidentals appear under their stored name "auto".
    EXPECT_EQ(s.toString(),
              "ScoreSettings(scoreId: v1, fontSize: 18.0, transposeOffset: null, showChords: null, "
              "showChordDiagrams: null, preferredAccidentals: PreferredAccidentals.auto, chordNotation: null, "
              "instrumentMode: InstrumentMode.bass, capo: null, autoscrollSpeed: null, bpm: null, "
              "fitToScreen: null, pdfContinuous: null, updatedAt: 2024-03-05T14:07:09.120Z)");
    const auto json = s.toJson();
    EXPECT_EQ(json.at("preferredAccidentals"), "auto");
    EXPECT_EQ(json.at("fontSize"), 18.0);
    // Unset settings stay in the JSON as null members, so at() finds the key and does not throw.
    EXPECT_TRUE(json.at("capo").is_null());
}

TEST(TagTest, ValueOperations) {
    const Tag tag{"u1", "Natale", 3};
    EXPECT_EQ(tag.toString(), "Tag(uuid: u1, name: Natale, colorIndex: 3)");
    EXPECT_EQ(tag, (Tag{"u1", "Natale", 3}));
    EXPECT_NE(tag, (Tag{"u1", "Natale", 4}));
    EXPECT_EQ(tag.hash(), (Tag{"u1", "Natale", 3}).hash());
    EXPECT_EQ(tag.toJson(), nlohmann::json({{"uuid", "u1"}, {"name", "Natale"}, {"colorIndex", 3}}));
}

TEST(ScoreMediaLinkTest, DisplayLabel) {
    struct Case {
        const char* name;
        ScoreMediaLink link;
        std::string expected;
    };
    // A label that is not blank wins, trimmed. Without one, the streaming kinds give their service
    // name, a local file gives the part after the last slash, and other links give the host in
    // lower case without its port. An address that parses but has no host gives "", while one that
    // does not parse is returned whole.
    const Case cases[] = {
        {"label trimmed", {ScoreMediaKind::youtube, "https://youtu.be/x", "  Live 2019 "}, "Live 2019"},
        {"blank label falls back", {ScoreMediaKind::spotify, "https://open.spotify.com/x", "   "}, "Spotify"},
        {"youtube", {ScoreMediaKind::youtube, "https://youtu.be/x"}, "YouTube"},
        {"youtube music", {ScoreMediaKind::youtubeMusic, "https://music.youtube.com/x"}, "YouTube Music"},
        {"apple", {ScoreMediaKind::appleMusic, "https://music.apple.com/x"}, "Apple Music"},
        {"local file name with blanks", {ScoreMediaKind::localAudio, "/home/me/My Song take 2.mp3"},
         "My Song take 2.mp3"},
        {"local without slash", {ScoreMediaKind::localAudio, "song.mp3"}, "song.mp3"},
        {"other gives host", {ScoreMediaKind::other, "https://Example.org:8080/a?b"}, "example.org"},
        {"other without host", {ScoreMediaKind::other, "just-text"}, ""},
        {"other that is no uri", {ScoreMediaKind::other, "http://exa mple.org/"}, "http://exa mple.org/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.link.displayLabel(), c.expected) << c.name;
    }
}

TEST(ScoreMediaLinkTest, CopyWithAndTextForm) {
    const ScoreMediaLink link{ScoreMediaKind::youtube, "https://youtu.be/x", "Live", 2};
    // The address is required, so its nullopt is ignored; the label is optional and is cleared.
    const ScoreMediaLink cleared = link.copyWith({.url = std::nullopt, .label = std::nullopt});
    EXPECT_EQ(cleared, (ScoreMediaLink{ScoreMediaKind::youtube, "https://youtu.be/x", std::nullopt, 2}));
    // Position 0 counts as a given value, not as "keep the 2".
    EXPECT_EQ(link.copyWith({.kind = ScoreMediaKind::other, .position = 0}),
              (ScoreMediaLink{ScoreMediaKind::other, "https://youtu.be/x", "Live", 0}));
    EXPECT_EQ(link.toString(),
              "ScoreMediaLink(kind: ScoreMediaKind.youtube, url: https://youtu.be/x, label: Live, position: 2)");
}

TEST(SetlistSettingsKeyTest, BuildsAndParses) {
    EXPECT_EQ(SetlistSettingsKey::of("a", "b"), "sl_a_b");
    struct Case {
        const char* key;
        std::optional<SetlistSettingsKeyParts> expected;
    };
    // After the "sl_" prefix the key is split at the first underscore, so "sl_a_b_c" gives "a" and
    // "b_c". Both parts must have text. A plain UUID does not parse, which tells an ordinary score
    // id from a setlist key.
    const Case cases[] = {
        {"sl_a_b", SetlistSettingsKeyParts{"a", "b"}},
        {"sl_a_b_c", SetlistSettingsKeyParts{"a", "b_c"}},
        {"sl__b", std::nullopt},
        {"sl_a_", std::nullopt},
        {"sl_ab", std::nullopt},
        {"sl_", std::nullopt},
        {"xl_a_b", std::nullopt},
        {"3f2b8c1e-8d0a-4c8e-9a51-6f2d0e7b9c44", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SetlistSettingsKey::parse(c.key), c.expected) << c.key;
    }
    // The way back works because UUIDs contain hyphens and no underscores. A setlist id with an
    // underscore would be split too early.
    const std::string setlist = "6a0f5c52-3b1e-4a57-8f6e-2d4c1b9a7e30";
    const std::string version = "0d9e8f7a-6b5c-4d3e-9f1a-2b3c4d5e6f70";
    EXPECT_EQ(SetlistSettingsKey::parse(SetlistSettingsKey::of(setlist, version)),
              (SetlistSettingsKeyParts{setlist, version}));
}

}  // namespace
}  // namespace bramet
