/*
 * Checks the immutable score record: building it from fields, copying it with changes, deriving a
 * new version or a new song, and its equality, hash, text and JSON forms. Several tests go from
 * Fields to Score and back, because the record stores its members differently from how they are
 * given and must still return them unchanged. In copies, a member left out is kept and a given
 * nullopt clears an optional one. The final test derives the short facet that describes one
 * version.
 */
#include "features/songs/domain/models/score.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <unordered_set>
#include <nlohmann/json.hpp>

namespace bramet {
namespace {

using namespace std::chrono_literals;

const Score::TimePoint kScoreT0 = Score::TimePoint(1'709'647'629'120'000us);  // 2024-03-05T14:07:09.120Z

// Nearly every field is set, so that a copy or comparison that loses one is noticed; only the
// version keys, version facets and songCreatedAt are left at their defaults. The three times are a
// second apart, which reveals any mix-up between them.
Score sample() {
    return Score({
        .uuid = "v1",
        .songUuid = "s1",
        .versionLabel = "Live",
        .instrument = "guitar",
        .versionCount = 3,
        .title = "Song",
        .artist = "Artist",
        .musicalKey = "G",
        .bpm = 90,
        .durationSec = 200,
        .timeSignature = "4/4",
        .notes = "some notes",
        .content = TextContent{"{title: Song}\n[G]Hello"},
        .sourceUrl = "https://example.com/song",
        .coverArtPath = "covers/a.jpg",
        .tagIds = std::vector<std::string>{"t1", "t2"},
        .collectionUuid = "c1",
        .bookletNumber = "12",
        .rightsSociety = "SIAE",
        .ccli = "12345",
        .mediaLinks = {ScoreMediaLink{.kind = ScoreMediaKind::youtube, .url = "https://youtu.be/x"}},
        .createdAt = kScoreT0,
        .updatedAt = kScoreT0 + 1s,
        .lastAccessedAt = kScoreT0 + 2s,
    });
}

TEST(ScoreTest, SongUuidDefaultsToOwnUuid) {
    // Without a songUuid the score stands for its own song, so the accessor returns the score's
    // uuid and not an empty text.
    Score s({.uuid = "v9", .title = "T", .content = UnloadedContent{}, .createdAt = kScoreT0, .updatedAt = kScoreT0});
    EXPECT_EQ(s.songUuid(), "v9");
}

TEST(ScoreTest, CopyWithSongUuidCases) {
    const Score base = sample();
    struct Case {
        const char* name;
        Score::Changes changes;
        std::string expectedUuid;
        std::string expectedSongUuid;
    };
    // Clearing songUuid makes the copy its own song, and the uuid used is the copy's new one: with
    // "v2" given as well, the result is "v2" and not "v1". A new uuid alone leaves the copy in
    // song "s1", as another version of it.
    const Case cases[] = {
        {"not given keeps", {}, "v1", "s1"},
        {"none takes the copy's uuid", {.songUuid = std::nullopt}, "v1", "v1"},
        {"none with a new uuid takes the new uuid", {.uuid = "v2", .songUuid = std::nullopt}, "v2", "v2"},
        {"new uuid alone keeps the old song", {.uuid = "v2"}, "v2", "s1"},
        {"given value", {.songUuid = "s7"}, "v1", "s7"},
    };
    for (const auto& c : cases) {
        const Score copy = base.copyWith(c.changes);
        EXPECT_EQ(copy.uuid(), c.expectedUuid) << c.name;
        EXPECT_EQ(copy.songUuid(), c.expectedSongUuid) << c.name;
    }
}

TEST(ScoreTest, CopyWithClearsOptionalButNotRequiredFields) {
    const Score base = sample();
    // Title is required, so its nullopt is ignored, while artist and bpm are optional and are
    // cleared.
    const Score copy = base.copyWith({.title = std::nullopt, .artist = std::nullopt, .bpm = std::nullopt});
    EXPECT_EQ(copy.title(), "Song");
    EXPECT_EQ(copy.artist(), std::nullopt);
    EXPECT_EQ(copy.bpm(), std::nullopt);
    EXPECT_EQ(copy.musicalKey(), "G");
    // Everything not given is the same as before.
    EXPECT_EQ(copy.copyWith({.artist = "Artist", .bpm = 90}), base);
}

TEST(ScoreTest, CopyWithNothingGivenIsEqualAndReplacesLists) {
    const Score base = sample();
    EXPECT_EQ(base.copyWith({}), base);
    // An empty tag list that is given replaces the old tags, whereas the media links are left out
    // and stay.
    const Score cleared = base.copyWith({.content = PdfContent{"a.pdf", {}}, .tagIds = std::vector<std::string>{}});
    EXPECT_TRUE(cleared.tagIds().empty());
    EXPECT_EQ(cleared.content(), ScoreContent(PdfContent{"a.pdf", std::nullopt}));
    EXPECT_EQ(cleared.mediaLinks(), base.mediaLinks());
}

TEST(ScoreTest, VersionOfCopiesSongFieldsOnly) {
    const Score base = sample();
    // The time is passed in, so the test can compare exact timestamps. The details argument
    // carries what belongs to the new version, here only the key.
    const Score v = Score::versionOf(base, TextContent{"new"}, {.musicalKey = "A"}, kScoreT0 + 10s);
    // The base counts 3 versions, so the new one makes 4.
    EXPECT_EQ(v.versionCount(), 4);
    EXPECT_NE(v.uuid(), base.uuid());
    EXPECT_EQ(v.songUuid(), "s1");
    // From here to sourceUrl are the fields that belong to a single version. They start empty even
    // where the base has a value, unless the details give one.
    EXPECT_EQ(v.notes(), std::nullopt);
    EXPECT_EQ(v.versionLabel(), std::nullopt);  // base has "Live"
    EXPECT_EQ(v.instrument(), std::nullopt);
    EXPECT_EQ(v.bpm(), std::nullopt);
    EXPECT_EQ(v.sourceUrl(), std::nullopt);
    EXPECT_EQ(v.musicalKey(), "A");
    // These fields describe the song as a whole and are carried over, so that all versions agree
    // on them.
    EXPECT_EQ(v.title(), base.title());
    EXPECT_EQ(v.artist(), base.artist());
    EXPECT_EQ(v.coverArtPath(), base.coverArtPath());
    EXPECT_EQ(v.tagIds(), base.tagIds());
    EXPECT_EQ(v.collectionUuid(), base.collectionUuid());
    EXPECT_EQ(v.bookletNumber(), base.bookletNumber());
    EXPECT_EQ(v.rightsSociety(), base.rightsSociety());
    EXPECT_EQ(v.ccli(), base.ccli());
    EXPECT_EQ(v.mediaLinks(), base.mediaLinks());
    // Keys and facets summarise a song's versions, so they are not copied from the base.
    EXPECT_TRUE(v.versionKeys().empty());
    EXPECT_TRUE(v.versionFacets().empty());
    EXPECT_EQ(v.songCreatedAt(), std::nullopt);
    EXPECT_EQ(v.createdAt(), kScoreT0 + 10s);
    // A new version counts as opened at the moment it is made.
    EXPECT_EQ(v.lastAccessedAt(), kScoreT0 + 10s);
}

TEST(ScoreTest, CreateMakesNewSong) {
    const Score s = Score::create(TextContent{""}, "Title");
    // Unlike the plain constructor, which falls back to the score's own uuid, create gives the
    // song a separate id.
    EXPECT_NE(s.uuid(), s.songUuid());
    EXPECT_EQ(s.uuid().size(), 36u);
    // The version digit of a UUID opens its third group: 8 digits, a hyphen, 4 digits and a hyphen
    // come first, which makes index 14.
    EXPECT_EQ(s.uuid()[14], '4');  // version 4
    EXPECT_EQ(s.createdAt(), s.updatedAt());
    EXPECT_EQ(s.lastAccessedAt(), s.createdAt());
    EXPECT_EQ(s.versionCount(), 1);
    EXPECT_TRUE(s.tagIds().empty());
    EXPECT_TRUE(s.mediaLinks().empty());
    EXPECT_EQ(s.artist(), std::nullopt);
    EXPECT_EQ(s.notes(), std::nullopt);
    // Stored times keep microseconds: a created value survives a save and read.
    EXPECT_EQ(s.createdAt().time_since_epoch() % 1us, std::chrono::nanoseconds::zero());

    const ScoreMediaLink link{.kind = ScoreMediaKind::spotify, .url = "https://open.spotify.com/track/1"};
    const Score withLinks = Score::create(TextContent{""}, "T", {.artist = "A", .mediaLinks = {link}});
    EXPECT_EQ(withLinks.mediaLinks(), std::vector<ScoreMediaLink>{link});
    EXPECT_EQ(withLinks.artist(), "A");
    EXPECT_NE(Score::create(TextContent{""}, "T").uuid(), s.uuid());
}

TEST(ScoreTest, KnownArtist) {
    struct Case {
        std::optional<std::string> artist;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"  \t ", std::nullopt},
        {"  Mina ", "Mina"},
        {"Mina", "Mina"},
    };
    for (const auto& c : cases) {
        // The sample has an artist, so the first case passes only if a none in the changes really
        // clears it. Blank names also give none, and the others come back trimmed.
        const Score s = sample().copyWith({.artist = c.artist});
        EXPECT_EQ(s.knownArtist(), c.expected) << c.artist.value_or("<none>");
    }
}

TEST(ScoreTest, ContentEquality) {
    EXPECT_EQ(ScoreContent(UnloadedContent{}), ScoreContent(UnloadedContent{}));
    EXPECT_EQ(hashOf(UnloadedContent{}), hashOf(UnloadedContent{}));
    // Both are empty, yet the kind of content is part of equality.
    EXPECT_NE(ScoreContent(TextContent{""}), ScoreContent(PdfContent{}));
    EXPECT_NE(ScoreContent(TextContent{"a"}), ScoreContent(TextContent{"b"}));
    EXPECT_EQ(ScoreContent(PdfContent{"p", "u"}), ScoreContent(PdfContent{"p", "u"}));
    EXPECT_EQ(contentKindOf(PdfContent{}), ScoreContentKind::pdf);
    EXPECT_EQ(contentTypeOf(TextContent{}), ScoreContentType::text);
    EXPECT_EQ(contentTypeOf(UnloadedContent{}), ScoreContentType::unloaded);
}

TEST(ScoreTest, EqualityAndHashCoverEveryField) {
    const Score base = sample();
    EXPECT_EQ(base, sample());
    EXPECT_EQ(base.hash(), sample().hash());
    // Each copy changes one field, among them an optional cleared to none and a list replaced by
    // an empty one.
    const Score changed[] = {
        base.copyWith({.lastAccessedAt = std::nullopt}),
        base.copyWith({.versionKeys = std::vector<std::string>{"G"}}),
        base.copyWith({.content = TextContent{"other"}}),
        base.copyWith({.mediaLinks = std::vector<ScoreMediaLink>{}}),
        base.copyWith({.ccli = "999"}),
    };
    std::unordered_set<Score> set{base};
    for (const auto& c : changed) {
        EXPECT_NE(c, base) << c.toString();
        set.insert(c);
    }
    // Base and its five copies must all stay apart in the set.
    EXPECT_EQ(set.size(), 6u);
    // A sample built afresh finds the stored one, so lookup depends on values and not on which
    // object was inserted.
    EXPECT_EQ(set.count(sample()), 1u);
}

// A record keeps only the fields it was given, each in the place of its own
// field: every field given alone comes back alone, and an empty text stays
// an empty text rather than none.
TEST(ScoreTest, EachFieldGivenAloneComesBackAsGiven) {
    // The songUuid is given here because the constructor would otherwise fill it in, and fields()
    // would no longer equal the input.
    const Score::Fields bare{.uuid = "v", .songUuid = "s", .title = "T", .createdAt = kScoreT0, .updatedAt = kScoreT0};
    // Each entry writes a single field. The generic lambdas take the value as an argument, so the
    // loop can run them with a normal and an empty text; the unloaded case ignores it and gives
    // the same record twice.
    const std::vector<std::pair<const char*, std::function<void(Score::Fields&, std::string)>>> cases = {
        {"versionLabel", [](auto& f, auto v) { f.versionLabel = v; }},
        {"instrument", [](auto& f, auto v) { f.instrument = v; }},
        {"artist", [](auto& f, auto v) { f.artist = v; }},
        {"musicalKey", [](auto& f, auto v) { f.musicalKey = v; }},
        {"timeSignature", [](auto& f, auto v) { f.timeSignature = v; }},
        {"notes", [](auto& f, auto v) { f.notes = v; }},
        {"sourceUrl", [](auto& f, auto v) { f.sourceUrl = v; }},
        {"coverArtPath", [](auto& f, auto v) { f.coverArtPath = v; }},
        {"collectionUuid", [](auto& f, auto v) { f.collectionUuid = v; }},
        {"bookletNumber", [](auto& f, auto v) { f.bookletNumber = v; }},
        {"rightsSociety", [](auto& f, auto v) { f.rightsSociety = v; }},
        {"ccli", [](auto& f, auto v) { f.ccli = v; }},
        {"content", [](auto& f, auto v) { f.content = PdfContent{v, std::nullopt}; }},
        {"unloaded content", [](auto& f, auto) { f.content = UnloadedContent{}; }},
    };
    for (const auto& [name, give] : cases) {
        for (const std::string value : {"x", ""}) {
            SCOPED_TRACE(std::string(name) + " = '" + value + "'");
            // Starts from bare again each time, so that no field from an earlier case is carried
            // along.
            Score::Fields fields = bare;
            give(fields, value);
            const Score score(fields);
            EXPECT_EQ(score.fields(), fields);
            // Without this check, a record that dropped the field and a comparison that ignored it
            // could hide each other.
            EXPECT_NE(score, Score(bare));
        }
    }
    EXPECT_EQ(Score(bare).fields(), bare);
    EXPECT_EQ(sample().fields(), sample().fields());
    // The full sample makes the same trip with its fields set together, since one field alone
    // cannot show two of them disturbing each other.
    EXPECT_EQ(Score(sample().fields()), sample());
}

// The lists and numbers a record keeps out of its way when unset (tags and
// media links, key sets shared between songs, numbers without their own
// flag) come back as given, alone or together, and only equal values compare
// equal.
TEST(ScoreTest, ListsAndNumbersGivenAloneComeBackAsGiven) {
    const Score::Fields bare{.uuid = "v", .songUuid = "s", .title = "T", .createdAt = kScoreT0, .updatedAt = kScoreT0};
    // Every member differs from its default, so a facet that lost one on the way would not compare
    // equal.
    const VersionFacet facet{.uuid = "7a1d9e3f-0000-4000-8000-200000000001", .label = "Live",
                             .kind = ScoreContentKind::text, .hasTab = true, .instrument = "bass"};
    // Zero, a negative number and both 32-bit limits are here because the record must not use an
    // ordinary number to mean "unset". The two key lists hold the same keys in different order and
    // have to remain different values.
    const std::vector<std::pair<const char*, std::function<void(Score::Fields&)>>> cases = {
        {"bpm 0", [](auto& f) { f.bpm = 0; }},
        {"bpm negative", [](auto& f) { f.bpm = -40; }},
        {"duration 0", [](auto& f) { f.durationSec = 0; }},
        {"largest duration", [](auto& f) { f.durationSec = INT32_MAX; }},
        {"smallest bpm", [](auto& f) { f.bpm = INT32_MIN; }},
        {"tags only", [](auto& f) { f.tagIds = {"t1", "t2"}; }},
        {"media links only", [](auto& f) { f.mediaLinks = {ScoreMediaLink{.kind = ScoreMediaKind::spotify, .url = "u"}}; }},
        {"keys", [](auto& f) { f.versionKeys = {"G", "Em"}; }},
        {"keys in the other order", [](auto& f) { f.versionKeys = {"Em", "G"}; }},
        {"facets", [&](auto& f) { f.versionFacets = {facet, VersionFacet{.uuid = "v2"}}; }},
        {"everything", [&](auto& f) {
             f.bpm = 0;
             f.durationSec = 1;
             f.tagIds = {"t1"};
             f.mediaLinks = {ScoreMediaLink{.kind = ScoreMediaKind::youtube, .url = "y"}};
             f.versionKeys = {"G"};
             f.versionFacets = {facet};
         }},
    };
    // Holding the bare score from the start means each case must differ from it as well as from
    // the cases before.
    std::unordered_set<Score> seen{Score(bare)};
    for (const auto& [name, give] : cases) {
        SCOPED_TRACE(name);
        Score::Fields fields = bare;
        give(fields);
        const Score score(fields);
        EXPECT_EQ(score.fields(), fields);
        EXPECT_EQ(score, Score(fields));
        EXPECT_EQ(score.hash(), Score(fields).hash());
        // insert reports false when an equal score is already in the set, which would mean that
        // two different inputs had become the same value.
        EXPECT_TRUE(seen.insert(score).second) << "equal to another case";
    }
    const Score bareScore(bare);
    // Unset numbers read as none and not as 0, which the cases above use as a real value.
    EXPECT_EQ(bareScore.bpm(), std::nullopt);
    EXPECT_EQ(bareScore.durationSec(), std::nullopt);
    EXPECT_TRUE(bareScore.tagIds().empty());
    EXPECT_TRUE(bareScore.mediaLinks().empty());
    EXPECT_TRUE(bareScore.versionKeys().empty());
}

// Songs of one artist share the artist's text; each still reads its own
// after the others are gone, and a changed artist is the song's alone.
TEST(ScoreTest, SharedTextsOutliveTheOtherHolders) {
    auto song = [](std::string uuid, std::string artist) {
        return Score({.uuid = std::move(uuid), .title = "T", .artist = std::move(artist), .musicalKey = "Am",
                      .createdAt = kScoreT0, .updatedAt = kScoreT0});
    };
    // Wrapped in an optional so that this score can be destroyed before the others, whichever of
    // them first brought the text into being.
    std::optional<Score> first = song("a", "The Band");
    const Score second = song("b", "The Band");
    // The copy must take a text of its own: writing into the shared one would rename second as
    // well.
    const Score renamed = second.copyWith({.artist = "Other Band"});
    // Destroys the first holder. The reads below would fail if the text had belonged to that score
    // alone.
    first.reset();
    EXPECT_EQ(second.artist(), "The Band");
    EXPECT_EQ(second.musicalKey(), "Am");
    EXPECT_EQ(renamed.artist(), "Other Band");
    // A song made after the first holder is gone must still get the right text, so nothing stale
    // may be found for that name.
    EXPECT_EQ(song("c", "The Band").artist(), "The Band");
    EXPECT_EQ(second.copyWith({.artist = std::nullopt}).artist(), std::nullopt);
}

TEST(ScoreTest, VersionKeysAreDistinct) {
    const Score s = sample().copyWith({.versionKeys = std::vector<std::string>{"G", "A", "G"}});
    // Repeats are dropped and the first occurrence keeps its place, so G, A, G becomes G, A.
    EXPECT_EQ(s.versionKeys(), (std::vector<std::string>{"G", "A"}));
}

TEST(ScoreTest, TextForm) {
    EXPECT_EQ(TextContent{"x"}.toString(), "TextContent(rawChordPro: x)");
    // The extra parentheses are needed because the preprocessor would take the comma inside the
    // braces as the start of another macro argument.
    EXPECT_EQ((PdfContent{"a.pdf", std::nullopt}.toString()), "PdfContent(localFilePath: a.pdf, remoteUrl: null)");
    EXPECT_EQ(UnloadedContent{}.toString(), "UnloadedContent()");

    const std::string text = sample().copyWith({.versionKeys = std::vector<std::string>{"G", "Em"}}).toString();
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix. The keys are printed in braces like a set, the facets in brackets like a list.
    EXPECT_EQ(text.rfind("Score(uuid: v1, songUuid: s1, versionLabel: Live, instrument: guitar, versionCount: 3, "
                         "versionKeys: {G, Em}, versionFacets: [], songCreatedAt: null, title: Song, ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("mediaLinks: [ScoreMediaLink(kind: ScoreMediaKind.youtube, url: https://youtu.be/x, "
                        "label: null, position: 0)]"),
              std::string::npos)
        << text;
    // The closing parenthesis is part of the search, which fixes lastAccessedAt as the final
    // member.
    EXPECT_NE(text.find("createdAt: 2024-03-05T14:07:09.120Z, updatedAt: 2024-03-05T14:07:10.120Z, "
                        "lastAccessedAt: 2024-03-05T14:07:11.120Z)"),
              std::string::npos)
        << text;
}

TEST(ScoreTest, JsonFormUsesFieldNames) {
    const auto json = sample().toJson();
    EXPECT_EQ(json.at("uuid"), "v1");
    EXPECT_EQ(json.at("songUuid"), "s1");
    EXPECT_EQ(json.at("tagIds"), nlohmann::json::array({"t1", "t2"}));
    EXPECT_TRUE(json.at("songCreatedAt").is_null());
    // Text content is written as its one member, without a tag that names its kind.
    EXPECT_EQ(json.at("content"), nlohmann::json({{"rawChordPro", "{title: Song}\n[G]Hello"}}));
    EXPECT_EQ(json.at("mediaLinks").at(0).at("kind"), "youtube");
    EXPECT_EQ(json.at("createdAt"), "2024-03-05T14:07:09.120Z");
    // The sample sets 24 fields, and the version keys, version facets and songCreatedAt make 27:
    // unset members are still written.
    EXPECT_EQ(json.size(), 27u);
}

TEST(VersionFacetTest, OfScore) {
    struct Case {
        const char* name;
        ScoreContent content;
        ScoreContentKind kind;
        bool hasTab;
    };
    // The tab flag comes from the text, where a {sot} block sets it. PDF and unloaded content have
    // no text to look into, so they report false.
    const Case cases[] = {
        {"text with tab", TextContent{"x\n{sot}\ne|---|\n{eot}"}, ScoreContentKind::text, true},
        {"text without tab", TextContent{"[G]Hello"}, ScoreContentKind::text, false},
        {"pdf", PdfContent{"a.pdf", std::nullopt}, ScoreContentKind::pdf, false},
        {"unloaded counts as no tab", UnloadedContent{}, ScoreContentKind::unloaded, false},
    };
    for (const auto& c : cases) {
        const Score s = sample().copyWith({.content = c.content});
        const VersionFacet facet = VersionFacet::of(s);
        // The uuid, label and instrument come straight from the score, while kind and tab flag are
        // worked out from its content.
        EXPECT_EQ(facet, (VersionFacet{"v1", "Live", c.kind, c.hasTab, "guitar"})) << c.name;
    }
    EXPECT_EQ((VersionFacet{"v", std::nullopt, ScoreContentKind::pdf, false, std::nullopt}.toString()),
              "VersionFacet(uuid: v, label: null, kind: ScoreContentKind.pdf, hasTab: false, instrument: null)");
}

}  // namespace
}  // namespace bramet
