/*
 * Drives SqliteScoreRepository against a real database and checks what a save leaves behind in
 * rows, links, cues and files. A test seeds rows through ScoreLibrary, saves a Score built by
 * draft or addLinkedSong, then reads the tables directly, so that a fault in the repository's own
 * reads cannot hide one in its writes. A Score carries both version fields and song fields, and
 * much of the checking is about which of the two tables a save may touch. The repository clock is
 * fixed, which makes times taken from it easy to tell from times carried by the Score. Files are
 * dealt with only once the database part has succeeded, and the failure tests check that a refused
 * save changes neither rows nor files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "core/data/database/main_loop_post.hpp"
#include "core/logging/app_logger.hpp"
#include "features/songs/data/listen_cue_repository.hpp"
#include "features/songs/data/score_library_fixture.hpp"
#include "features/songs/domain/song_identity.hpp"
#include "features/songs/domain/utils/library/score_content_hash.hpp"
#include "features/songs/domain/utils/library/score_search_text.hpp"
#include "support/log_capture.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;
using test::instant;
using test::ScoreLibrary;

// The repository clock returns this in every fixture test. It lies far beyond the instants the
// tests put into scores and songs, the largest of which is 90'000, so a stored time equal to it
// must have come from the clock.
constexpr std::int64_t kSaveNowMs = 9'000'000'000;

// A link as stored: kind name, url, label, position.
struct StoredLink {
    std::string kind;
    std::string url;
    // No label is a value of its own: a link without one is not equal to a link labelled "-",
    // although both print alike.
    std::optional<std::string> label;
    std::int64_t position;
    // Compares field by field, which lets whole vectors of links be checked with one EXPECT_EQ,
    // order included.
    bool operator==(const StoredLink&) const = default;
};

std::ostream& operator<<(std::ostream& out, const StoredLink& l) {
    return out << l.kind << " " << l.url << " " << l.label.value_or("-") << " @" << l.position;
}

// Collects warnings written from any thread while it lives.
class SaveScoreTest : public ::testing::Test {
protected:
    // options() reads appData while lib is being built, so appData has to be constructed first.
    // Members are built in the order they are declared, not in the order of this list.
    SaveScoreTest() : lib(options()) {}

    SqliteScoreRepository::Options options() {
        // Held by value and captured by value below, so the two folder callbacks do not depend on
        // the fixture object.
        const fs::path root = appData.path();
        SqliteScoreRepository::Options o;
        // Giving the repository a clean-up service is what turns file deletion on.
        // SaveScoreWithoutCleanup covers the repository without one.
        o.fileCleanup = std::make_shared<AppFileCleanupService>([root] { return root; },
                                                                [root] { return root / "tmp"; });
        o.clock = [] { return DateTime::fromMillisecondsSinceEpoch(kSaveNowMs); };
        return o;
    }

    // A version of the fixture's default song shape: a save of it over a song
    // added with SongSpec defaults changes no song field.
    static Score draft(const std::string& uuid, const std::string& songUuid,
                       ScoreContent content = TextContent{"[G]Hello"}) {
        // Both times are 1'000, the same as the songs the fixture adds. A test that needs the
        // song's update time to advance must therefore set a later updatedAt itself.
        return Score({.uuid = uuid,
                      .songUuid = songUuid,
                      .title = "Song",
                      .content = std::move(content),
                      .createdAt = instant(1'000),
                      .updatedAt = instant(1'000)});
    }

    // For saves that are expected to succeed. Tests that look at a failure use trySave, which
    // hands the Outcome back.
    void save(const Score& score) {
        lib.await<std::monostate>([&](auto done) { lib.repo->saveScore(score, done); });
    }
    // The result arrives through a callback on the main loop, so the loop is pumped here until the
    // callback has filled got.
    Outcome<std::monostate> trySave(const Score& score) {
        std::optional<Outcome<std::monostate>> got;
        lib.repo->saveScore(score, [&](Outcome<std::monostate> o) { got.emplace(std::move(o)); });
        EXPECT_TRUE(test::pumpUntil(nullptr, [&] { return got.has_value(); }));
        return *got;
    }
    void restore(const Song& song) {
        lib.await<std::monostate>([&](auto done) { lib.repo->restoreSong(song, done); });
    }

    // The row must exist, because the result of the lookup is dereferenced at once. Tombstoned
    // rows are found too, since the filter is on uuid alone, and several tests rely on that to
    // read deletedAt.
    SongRow songRow(const std::string& uuid) {
        return lib.db->run([uuid, this](DatabaseSession& s) {
                         return *s.selectSingle(lib.db->songsTable(), "uuid = ?", {uuid});
                     }).get();
    }
    // Same contract as songRow: the version must be stored, and a tombstoned one is returned like
    // a live one.
    ScoreRow scoreRow(const std::string& uuid) {
        return lib.db->run([uuid, this](DatabaseSession& s) {
                         return *s.selectSingle(lib.db->scoresTable(), "uuid = ?", {uuid});
                     }).get();
    }
    // Tags are joined without looking at their deleted_at, so a link to a tombstoned tag shows up
    // here. The result is a set, so it says which tags are linked but not how often or in what
    // order.
    std::set<std::string> tagLinks(const std::string& songUuid) {
        std::set<std::string> out;
        for (const auto& row : lib.rows("SELECT tags.uuid AS uuid FROM song_tags JOIN tags ON tags.id = song_tags.tag_id"
                                        " JOIN songs ON songs.id = song_tags.song_id WHERE songs.uuid = ?",
                                        {songUuid})) {
            out.insert(row.readText("uuid"));
        }
        return out;
    }
    // Rows come in order of their id, not of their position. Comparing the whole list therefore
    // checks the order of insertion and the position column separately.
    std::vector<StoredLink> links(const std::string& songUuid) {
        std::vector<StoredLink> out;
        for (const auto& row : lib.db->run([songUuid, this](DatabaseSession& s) {
                                      return s.selectRowsOf(lib.db->songMediaLinksTable(),
                                                            "SELECT song_media_links.* FROM song_media_links JOIN songs"
                                                            " ON songs.id = song_media_links.song_id WHERE songs.uuid"
                                                            " = ? ORDER BY song_media_links.id",
                                                            {songUuid});
                                  }).get()) {
            out.push_back({std::string(enumName(row.kind)), row.url, row.label, row.position});
        }
        return out;
    }
    // The statement is wrapped as a subquery, so it must be a plain SELECT without a closing
    // semicolon. What it selects does not matter, as one row counts as one.
    std::int64_t count(const std::string& sql, std::vector<SqlValue> args = {}) {
        return lib.rows("SELECT COUNT(*) AS n FROM (" + sql + ")", std::move(args)).front().readInt("n");
    }
    // Creates the file inside the audio folder below the app root, which is where the clean-up is
    // allowed to delete. The content is a token, as the tests ask only whether the file exists.
    fs::path audioFile(const std::string& name) {
        fs::create_directories(appData.path() / "audio");
        fs::path path = appData.path() / "audio" / name;
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement.
        std::ofstream(path) << "ID3";
        return path;
    }

    // Must stay above lib, whose constructor argument is computed from this folder. The reverse
    // order of destruction also keeps the folder in place until lib is gone.
    test::TempDir appData;
    ScoreLibrary lib;
};

// The position is only what the caller claims. A save numbers links by their place in the list, so
// tests pass odd positions on purpose to show that they are ignored.
ScoreMediaLink link(ScoreMediaKind kind, std::string url, std::optional<std::string> label = std::nullopt,
                    int position = 0) {
    return ScoreMediaLink{.kind = kind, .url = std::move(url), .label = std::move(label), .position = position};
}

// One save per kind of content, each into a new song, checks that the columns of the other kinds
// stay null and that the remaining version fields are stored as given.
TEST_F(SaveScoreTest, VersionColumnsFollowTheContentKind) {
    // Begins with a UTF-8 byte order mark, uses CRLF line ends and finishes on a lone CR. The
    // stored form loses the mark and has a plain LF for both kinds of line end, while the accented
    // letter stays as it is.
    const std::string text = "\xEF\xBB\xBF{title: T}\r\n[G]H\xC3\xA9llo\r\n{sot}\r\ne|-0-|\r\n{eot}\r";
    struct Case {
        const char* name;
        ScoreContent content;
        ScoreContentType type;
        // Expected columns, in the order the cases fill them. A version with a title directive but
        // no words has a null searchText, not an empty one.
        std::optional<std::string> pdfPath, pdfUrl, text, searchText;
        bool hasTab;
    } cases[] = {
        {"text", TextContent{text}, ScoreContentType::text, std::nullopt, std::nullopt,
         "{title: T}\n[G]H\xC3\xA9llo\n{sot}\ne|-0-|\n{eot}\n", ScoreSearchText::of(text), true},
        {"text without words", TextContent{"{title: T}"}, ScoreContentType::text, std::nullopt, std::nullopt,
         "{title: T}", std::nullopt, false},
        {"pdf", PdfContent{"/p/a.pdf", "https://x/a.pdf"}, ScoreContentType::pdf, "/p/a.pdf", "https://x/a.pdf",
         std::nullopt, std::nullopt, false},
        {"unloaded new row", UnloadedContent{}, ScoreContentType::unloaded, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt, false},
    };
    // The first case takes its expected search text from ScoreSearchText itself, so the literal is
    // pinned here. Of the whole input only the sung word is left, in lower case and without its
    // accent: title, chord and tab lines add nothing.
    ASSERT_EQ(cases[0].searchText, std::optional<std::string>("hello"));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh version and a fresh song per case, so every round takes the insert path and
        // cannot inherit columns from the round before.
        const std::string uuid = "v" + std::to_string(++n);
        Score score = draft(uuid, "s" + std::to_string(n), c.content)
                          .copyWith({.versionLabel = "Live",
                                     .instrument = "guitar",
                                     .musicalKey = "G",
                                     .bpm = 96,
                                     .durationSec = 200,
                                     .timeSignature = "3/4",
                                     .notes = "slow",
                                     .sourceUrl = "https://src",
                                     .lastAccessedAt = instant(5'000)});
        save(score);
        const ScoreRow row = scoreRow(uuid);
        EXPECT_EQ(row.contentType, c.type);
        EXPECT_EQ(row.pdfLocalPath, c.pdfPath);
        EXPECT_EQ(row.pdfRemoteUrl, c.pdfUrl);
        EXPECT_EQ(row.textRawChordPro, c.text);
        EXPECT_EQ(row.searchText, c.searchText);
        EXPECT_EQ(row.hasTab, c.hasTab);
        EXPECT_EQ(row.versionLabel, "Live");
        EXPECT_EQ(row.instrument, "guitar");
        EXPECT_EQ(row.musicalKey, "G");
        EXPECT_EQ(row.bpm, 96);
        EXPECT_EQ(row.durationSec, 200);
        EXPECT_EQ(row.timeSignature, "3/4");
        EXPECT_EQ(row.notes, "slow");
        EXPECT_EQ(row.sourceUrl, "https://src");
        EXPECT_EQ(row.createdAt.millisecondsSinceEpoch(), 1'000);
        // A version's times are the caller's, not the clock's. Had the clock been used, this would
        // read 9'000'000'000.
        EXPECT_EQ(row.updatedAt.millisecondsSinceEpoch(), 1'000);
        ASSERT_TRUE(row.lastAccessedAt);
        EXPECT_EQ(row.lastAccessedAt->millisecondsSinceEpoch(), 5'000);
        EXPECT_FALSE(row.deletedAt);
    }
}

// When the song uuid is not stored yet, the save has to create the song from the song fields that
// travel with the version, its times included.
TEST_F(SaveScoreTest, NewSongRowTakesTheVersionsSongFields) {
    lib.execute("INSERT INTO collections (id, uuid, name, numbered, created_at, updated_at) VALUES "
                "(2, 'c2', 'Two', 1, ?, ?)",
                {test::stamp(0), test::stamp(0)});
    Score score = draft("v", "s").copyWith({.title = "Amazing",
                                            .artist = "Anon",
                                            .coverArtPath = "/covers/a.jpg",
                                            .collectionUuid = "c2",
                                            .bookletNumber = " 7 ",
                                            .rightsSociety = "SIAE",
                                            .ccli = "22025",
                                            .createdAt = instant(2'000),
                                            .updatedAt = instant(3'000)});
    save(score);
    const SongRow song = songRow("s");
    EXPECT_EQ(song.title, "Amazing");
    EXPECT_EQ(song.artist, "Anon");
    EXPECT_EQ(song.coverArtPath, "/covers/a.jpg");
    // The score names the collection by uuid, the row refers to it by id, so "c2" has to be
    // resolved to 2 on the way in.
    EXPECT_EQ(song.collectionId, 2);
    // Given as " 7 ", so the surrounding blanks are dropped before storing.
    EXPECT_EQ(song.bookletNumber, "7");
    EXPECT_EQ(song.rightsSociety, "SIAE");
    EXPECT_EQ(song.ccli, "22025");
    EXPECT_EQ(song.createdAt.millisecondsSinceEpoch(), 2'000);
    EXPECT_EQ(song.updatedAt.millisecondsSinceEpoch(), 3'000);
    EXPECT_EQ(scoreRow("v").songId, song.id);

    // Reading back goes the other way, from the row ids to the uuids of song and collection, and
    // has to give the content that was saved.
    auto read = lib.await<std::optional<Score>>([&](auto d) { lib.repo->getScoreById("v", d); });
    ASSERT_TRUE(read);
    EXPECT_EQ(read->songUuid(), "s");
    EXPECT_EQ(read->collectionUuid(), "c2");
    EXPECT_EQ(read->content(), score.content());
}

// Blanks at the ends go, inner runs become one blank, what is left is cut to six characters, and
// nothing left means null. So "  12   b " becomes "12 b" and "1234567" becomes "123456".
TEST_F(SaveScoreTest, BookletNumbersAreStoredNormalised) {
    struct Case {
        const char* name;
        std::optional<std::string> given;
        std::optional<std::string> stored;
    } cases[] = {
        {"inner runs collapse", "  12   b ", "12 b"},
        {"blank", "   ", std::nullopt},
        {"too long", "1234567", "123456"},
        {"none", std::nullopt, std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = std::to_string(++n);
        save(draft("new" + id, "new-song" + id).copyWith({.bookletNumber = c.given}));
        EXPECT_EQ(songRow("new-song" + id).bookletNumber, c.stored);

        // The update of an existing song normalises the same way.
        lib.addSong({.uuid = "old-song" + id});
        // Puts a known value in place first. The cases that expect null then pass only if the
        // update really clears the column.
        lib.execute("UPDATE songs SET booklet_number = 'x' WHERE uuid = ?", {"old-song" + id});
        save(draft("old" + id, "old-song" + id).copyWith({.bookletNumber = c.given}));
        EXPECT_EQ(songRow("old-song" + id).bookletNumber, c.stored);
    }
}

// A tag uuid is linked when a row with it exists, tombstoned or not, and is dropped silently when
// there is none. The list replaces the stored links, it is not added to them.
TEST_F(SaveScoreTest, TagLinksAreTheKnownTagsAmongTheUuids) {
    lib.addTag("live", "Live");
    lib.addTag("gone", "Gone");
    lib.addTag("other", "Other");
    lib.execute("UPDATE tags SET deleted_at = ? WHERE uuid = 'gone'", {test::stamp(0)});

    // "nope" has no tag row and "live" is named twice. Neither makes the save fail.
    save(draft("v", "s").copyWith({.tagIds = std::vector<std::string>{"live", "nope", "gone", "live"}}));
    EXPECT_EQ(tagLinks("s"), (std::set<std::string>{"live", "gone"}));

    save(draft("v", "s").copyWith({.tagIds = std::vector<std::string>{"other"}}));
    EXPECT_EQ(tagLinks("s"), (std::set<std::string>{"other"}));

    // An empty list is a real value here: it unlinks every tag and does not mean "leave the tags
    // alone".
    save(draft("v", "s").copyWith({.tagIds = std::vector<std::string>{}}));
    EXPECT_TRUE(tagLinks("s").empty());
}

// Links belong to the song, cues to a single version. Saving through v1 therefore has to clean up
// cues of v2 as well when an address is no longer linked.
TEST_F(SaveScoreTest, MediaLinksArePlacedByListOrderAndTheirCuesFollow) {
    auto songId = lib.addSong({.uuid = "s"});
    auto v1 = lib.addVersion(songId, {.uuid = "v1"});
    auto v2 = lib.addVersion(songId, {.uuid = "v2"});
    ListenCueRepository cues(*lib.db, [] { return DateTime::fromMillisecondsSinceEpoch(0); });
    const std::vector<ListenCue> oneCue{ListenCue{0, 1'500, "verse"}};
    // Both versions start with cues for two addresses, of which only the first is in the list
    // saved below.
    for (auto id : {v1, v2}) {
        cues.save(id, "https://yt/a", oneCue).get();
        cues.save(id, "https://yt/b", oneCue).get();
    }

    // The given positions are 7, 3 and 0, which sorted would turn the list round. Stored are 0, 1
    // and 2, in list order.
    save(draft("v1", "s").copyWith({.mediaLinks = std::vector<ScoreMediaLink>{
                                        link(ScoreMediaKind::spotify, "https://sp/x", "Studio", 7),
                                        link(ScoreMediaKind::youtube, "https://yt/a", std::nullopt, 3),
                                        link(ScoreMediaKind::localAudio, "/m/a.mp3", "Demo", 0),
                                    }}));
    EXPECT_EQ(links("s"), (std::vector<StoredLink>{{"spotify", "https://sp/x", "Studio", 0},
                                                   {"youtube", "https://yt/a", std::nullopt, 1},
                                                   {"localAudio", "/m/a.mp3", "Demo", 2}}));
    // Links are stamped with the repository clock and not with the times of the score, so all
    // three carry kSaveNowMs.
    EXPECT_EQ(count("SELECT 1 FROM song_media_links WHERE created_at = ?",
                    {dateTimeToSql(DateTime::fromMillisecondsSinceEpoch(kSaveNowMs))}),
              3);
    // The cues of the dropped address are gone on every version; the kept stay.
    for (const char* uuid : {"v1", "v2"}) {
        auto map = cues.allForUuid(uuid).get();
        ASSERT_EQ(map.size(), 1u) << uuid;
        EXPECT_EQ(map.front().first, "https://yt/a") << uuid;
    }

    // With no links left no address keeps its cues, so the cue table ends up empty for both
    // versions.
    save(draft("v1", "s").copyWith({.mediaLinks = std::vector<ScoreMediaLink>{}}));
    EXPECT_TRUE(links("s").empty());
    EXPECT_EQ(count("SELECT 1 FROM listen_cues"), 0);
}


// A song added with fixture defaults, tagged "t1", "t2" and linked to one video.
struct StoredSong {
    std::int64_t id;
    Score unchanged;  // a version save that changes none of its song fields
};

// The returned score matches the stored song in meaning but not in form, so that saving it shows
// what the repository counts as a change. It can be called repeatedly in one test, as long as the
// uuids differ.
StoredSong addLinkedSong(ScoreLibrary& lib, const std::string& songUuid, const std::string& versionUuid) {
    auto songId = lib.addSong({.uuid = songUuid});
    lib.addVersion(songId, {.uuid = versionUuid});
    for (const char* tag : {"t1", "t2"}) {
        // The tags are shared by the songs of a test, so they are looked up first and added only
        // by the first call.
        auto rows = lib.rows("SELECT id FROM tags WHERE uuid = ?", {std::string(tag)});
        auto tagId = rows.empty() ? lib.addTag(tag, tag) : rows.front().readInt("id");
        lib.linkTag(songId, tagId);
    }
    lib.addLink(songId, "https://yt/a", 0);
    lib.execute("UPDATE song_media_links SET label = 'Live' WHERE song_id = ?", {songId});
    // Tags come in another order with "t2" twice, and the link says position 5 where 0 is stored:
    // none of this may count as a change. The updatedAt of 90'000 is a probe, since the stored
    // song has 1'000 and would show the new time if its row were written.
    Score score({.uuid = versionUuid,
                 .songUuid = songUuid,
                 .title = "Song",
                 .content = TextContent{"[G]Hello"},
                 .tagIds = {"t2", "t1", "t2"},
                 .mediaLinks = {link(ScoreMediaKind::youtube, "https://yt/a", "Live", 5)},
                 .createdAt = instant(1'000),
                 .updatedAt = instant(90'000)});
    return {songId, score};
}

// Three parts behave differently when no song field changed: the song row and tag links are left
// alone, while media links are written again and cues are cleaned up regardless.
TEST_F(SaveScoreTest, UnchangedSongWritesNoSongRowButRewritesItsLinks) {
    auto [songId, score] = addLinkedSong(lib, "s", "v");
    auto tagRowIds = lib.rows("SELECT rowid AS r FROM song_tags WHERE song_id = ? ORDER BY rowid", {songId});
    auto songTagsBefore = tagRowIds.size();
    auto lastTagRowid = tagRowIds.back().readInt("r");
    auto cueVersion = scoreRow("v").id;
    ListenCueRepository cues(*lib.db);
    // A cue for an address the song does not link. It can only disappear if the clean-up runs even
    // for an unchanged song.
    cues.save(cueVersion, "https://yt/b", {ListenCue{0, 10, "x"}}).get();

    // The key belongs to the version, so this changes the version row and no field of the song.
    save(score.copyWith({.musicalKey = "A"}));

    const SongRow song = songRow("s");
    // Still the fixture's time, although the saved score carries 90'000.
    EXPECT_EQ(song.updatedAt.millisecondsSinceEpoch(), 1'000) << "song row written";
    EXPECT_EQ(count("SELECT 1 FROM song_tags WHERE song_id = ?", {songId}),
              static_cast<std::int64_t>(songTagsBefore));
    EXPECT_EQ(count("SELECT 1 FROM song_tags WHERE rowid > ?", {lastTagRowid}), 0) << "tag links rewritten";
    EXPECT_EQ(links("s"), (std::vector<StoredLink>{{"youtube", "https://yt/a", "Live", 0}}));
    // The stored link was equal to the saved one, yet it now has the clock's time, which shows
    // that the row was written again.
    EXPECT_EQ(count("SELECT 1 FROM song_media_links WHERE created_at = ?",
                    {dateTimeToSql(DateTime::fromMillisecondsSinceEpoch(kSaveNowMs))}),
              1)
        << "media links keep their old creation time";
    EXPECT_EQ(count("SELECT 1 FROM listen_cues"), 0) << "cue clean-up skipped";
    EXPECT_EQ(scoreRow("v").musicalKey, "A");
}

// Each case differs from the stored song in one respect and must move the song's update time from
// 1'000 to the score's 90'000. An unknown tag counts as a change although the links it leads to
// are the same two, and a tombstone on the song counts even when no field differs.
TEST_F(SaveScoreTest, AnyChangedSongFieldRewritesTheSong) {
    lib.execute("INSERT INTO collections (id, uuid, name, numbered, created_at, updated_at) VALUES "
                "(2, 'c2', 'Two', 0, ?, ?)",
                {test::stamp(0), test::stamp(0)});
    // addLinkedSong creates only "t1" and "t2", so the tag for the case with one more has to exist
    // beforehand.
    lib.addTag("t3", "t3");
    struct Case {
        const char* name;
        Score::Changes changes;
        // Adjusts the stored song before the save. The link order case stores a second link this
        // way, so that saved and stored lists hold the same links and differ only in their order.
        std::function<void(ScoreLibrary&, std::int64_t)> before = {};
    } cases[] = {
        {"title", {.title = "Other"}},
        {"artist", {.artist = "Someone"}},
        {"cover", {.coverArtPath = "/c.jpg"}},
        {"collection", {.collectionUuid = "c2"}},
        {"booklet", {.bookletNumber = "4"}},
        {"rights society", {.rightsSociety = "SIAE"}},
        {"ccli", {.ccli = "1"}},
        {"one tag more", {.tagIds = std::vector<std::string>{"t1", "t2", "t3"}}},
        {"unknown tag", {.tagIds = std::vector<std::string>{"t1", "t2", "nope"}}},
        {"link label", {.mediaLinks = std::vector<ScoreMediaLink>{link(ScoreMediaKind::youtube, "https://yt/a")}}},
        {"link kind", {.mediaLinks = std::vector<ScoreMediaLink>{
                           link(ScoreMediaKind::youtubeMusic, "https://yt/a", "Live")}}},
        {"link order",
         {.mediaLinks = std::vector<ScoreMediaLink>{link(ScoreMediaKind::other, "https://b"),
                                                    link(ScoreMediaKind::youtube, "https://yt/a", "Live")}},
         [](ScoreLibrary& l, std::int64_t id) { l.addLink(id, "https://b", 1, "other"); }},
        {"song tombstoned", {},
         [](ScoreLibrary& l, std::int64_t id) {
             l.execute("UPDATE songs SET deleted_at = ? WHERE id = ?", {test::stamp(5), id});
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = std::to_string(++n);
        auto [songId, score] = addLinkedSong(lib, "s" + id, "v" + id);
        // Has to run between storing and saving, because it needs the id of the song and must be
        // in place when the save compares.
        if (c.before) c.before(lib, songId);
        save(score.copyWith(c.changes));
        const SongRow song = songRow("s" + id);
        EXPECT_EQ(song.updatedAt.millisecondsSinceEpoch(), 90'000);
        // Writing the song always makes it live, which the tombstone case depends on and the other
        // cases must not upset.
        EXPECT_FALSE(song.deletedAt);
        // The expected title goes through the same copyWith, so one check serves the case that
        // changes the title and those that must keep it.
        EXPECT_EQ(song.title, score.copyWith(c.changes).title());
    }
}

// The score's time is used only if it is strictly later than the stored one, otherwise the clock
// steps in. Against a stored 1'000, a score at 1'001 gives 1'001, while 1'000 and 999 both give
// kSaveNowMs.
TEST_F(SaveScoreTest, SongUpdateTimeNeverGoesBack) {
    struct Case {
        const char* name;
        std::int64_t versionUpdatedMs;
        std::int64_t expectedMs;
    } cases[] = {
        {"later version time", 1'001, 1'001},
        {"equal version time", 1'000, kSaveNowMs},
        {"earlier version time", 999, kSaveNowMs},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = std::to_string(++n);
        lib.addSong({.uuid = "s" + id, .createdMs = 1'000});
        // The new artist is needed: without a changed song field the row would not be written and
        // its time would stay at 1'000.
        save(draft("v" + id, "s" + id).copyWith({.artist = "New", .updatedAt = instant(c.versionUpdatedMs)}));
        EXPECT_EQ(songRow("s" + id).updatedAt.millisecondsSinceEpoch(), c.expectedMs);
        EXPECT_EQ(songRow("s" + id).createdAt.millisecondsSinceEpoch(), 1'000);
    }
}

// A new song with no usable collection goes to the current one from the settings, but an existing
// song stays where it is. Only the uuid of a live collection moves it.
TEST_F(SaveScoreTest, CollectionOfTheSong) {
    lib.execute("INSERT INTO collections (id, uuid, name, numbered, created_at, updated_at, deleted_at) VALUES "
                "(2, 'c2', 'Two', 0, ?, ?, NULL), (3, 'c3', 'Three', 0, ?, ?, NULL), (4, 'gone', 'G', 0, ?, ?, ?)",
                {test::stamp(0), test::stamp(0), test::stamp(0), test::stamp(0), test::stamp(0), test::stamp(0),
                 test::stamp(0)});
    // The current collection is number 3, which differs from both the default 1 and the 2 of the
    // existing songs, so every outcome can be told apart.
    lib.execute("INSERT INTO app_settings (id, current_collection_uuid, updated_at) VALUES (1, 'c3', ?)",
                {test::stamp(0)});
    struct Case {
        const char* name;
        std::optional<std::int64_t> existingIn;  // none: a new song
        std::optional<std::string> collectionUuid;
        std::int64_t expected;
    } cases[] = {
        {"new, live uuid", std::nullopt, "c2", 2},
        {"new, unknown uuid goes to the current collection", std::nullopt, "nope", 3},
        {"new, tombstoned uuid goes to the current collection", std::nullopt, "gone", 3},
        {"new, no uuid goes to the current collection", std::nullopt, std::nullopt, 3},
        {"existing, unknown uuid stays", 2, "nope", 2},
        {"existing, no uuid stays", 2, std::nullopt, 2},
        {"existing, live uuid moves", 2, "c3", 3},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = std::to_string(++n);
        // Without a stored song the save takes the insert path, with one it takes the update path.
        if (c.existingIn) lib.addSong({.uuid = "s" + id, .collectionId = *c.existingIn});
        save(draft("v" + id, "s" + id).copyWith({.collectionUuid = c.collectionUuid}));
        EXPECT_EQ(songRow("s" + id).collectionId, c.expected);
    }

    // Without a current collection and without the default one a new song
    // has nowhere to go: nothing of the save is kept.
    lib.execute("DELETE FROM app_settings");
    // Gathers the songs in collection 2, so that none refers to the default collection when it is
    // deleted next.
    lib.execute("UPDATE songs SET collection_id = 2");
    lib.execute("DELETE FROM collections WHERE id = 1");
    auto outcome = trySave(draft("lost", "lost-song").copyWith({.collectionUuid = "nope"}));
    EXPECT_FALSE(outcome.ok());
    // Neither the song nor the version may remain, so both writes have to stand or fall together.
    EXPECT_EQ(count("SELECT 1 FROM songs WHERE uuid = 'lost-song'"), 0);
    EXPECT_EQ(count("SELECT 1 FROM scores WHERE uuid = 'lost'"), 0);
}

// Unloaded content means that the caller never read the content, not that it is empty. On an
// existing row the save must leave the content type, text, search text, tab flag and PDF columns
// alone and still write the other fields.
TEST_F(SaveScoreTest, UnloadedContentKeepsTheStoredContent) {
    auto songId = lib.addSong({.uuid = "s"});
    lib.addVersion(songId, {.uuid = "text", .text = "{sot}\ne|-0-|\n{eot}\nHello", .searchText = "hello",
                            .hasTab = true});
    lib.addVersion(songId, {.uuid = "pdf", .type = "pdf", .pdfPath = "/p/a.pdf", .pdfUrl = "https://a"});
    for (const char* uuid : {"text", "pdf"}) {
        SCOPED_TRACE(uuid);
        const ScoreRow before = scoreRow(uuid);
        // The new key proves that the row was written, otherwise unchanged content columns would
        // say nothing.
        save(draft(uuid, "s", UnloadedContent{}).copyWith({.musicalKey = "D"}));
        const ScoreRow after = scoreRow(uuid);
        EXPECT_EQ(after.musicalKey, "D");
        EXPECT_EQ(after.contentType, before.contentType);
        EXPECT_EQ(after.textRawChordPro, before.textRawChordPro);
        EXPECT_EQ(after.searchText, before.searchText);
        EXPECT_EQ(after.hasTab, before.hasTab);
        EXPECT_EQ(after.pdfLocalPath, before.pdfLocalPath);
        EXPECT_EQ(after.pdfRemoteUrl, before.pdfRemoteUrl);
    }
    // A version from a library list (unloaded) saved back still reads whole.
    auto read = lib.await<std::optional<Score>>([&](auto d) { lib.repo->getScoreById("text", d); });
    ASSERT_TRUE(read);
    // The saved score held no content at all, so the text read here can only be the one stored
    // before.
    EXPECT_EQ(read->content(), ScoreContent(TextContent{"{sot}\ne|-0-|\n{eot}\nHello"}));
}

// Text is normalised before it is stored, and the hash must not depend on which side of that step
// it is taken. The input has CRLF ends, several blank lines and trailing blanks to make the two
// forms differ.
TEST_F(SaveScoreTest, SameTextSavedTwiceHashesAlike) {
    const std::string text = "{title: T}\r\n[C]One\r\n\r\n\r\n[G]Two  \r\n";
    std::vector<std::string> hashes;
    for (int round = 0; round < 2; ++round) {
        // The update time moves by one millisecond per round, so the second save is not the same
        // score again, only the same text.
        save(draft("v", "s", TextContent{text}).copyWith({.updatedAt = instant(2'000 + round)}));
        hashes.push_back(ScoreContentHash::ofText(*scoreRow("v").textRawChordPro));
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    // The hash of the raw input equals the hash of the stored text, so text from outside can be
    // compared with a stored version without normalising it first.
    EXPECT_EQ(hashes[0], ScoreContentHash::ofText(text));
    // The second save has the same uuid and updates the row instead of adding one.
    EXPECT_EQ(count("SELECT 1 FROM scores"), 1);
}

TEST_F(SaveScoreTest, NewVersionKeepsItsSongsIdentity) {
    save(draft("v1", "s").copyWith({.title = "Song", .artist = "Band"}));
    auto base = lib.await<std::optional<Score>>([&](auto d) { lib.repo->getScoreById("v1", d); });
    ASSERT_TRUE(base);
    // The new version takes its song from the base, so it must land beside v1 under the same song
    // and not create a second one.
    save(Score::versionOf(*base, TextContent{"[D]Other"}, {.versionLabel = "Capo 2"}, instant(5'000)));
    EXPECT_EQ(count("SELECT 1 FROM songs"), 1);
    EXPECT_EQ(count("SELECT 1 FROM scores WHERE song_id = ?", {songRow("s").id}), 2);

    // A version stored before songs existed lives in the song the upgrade
    // derived from its uuid; saving it again finds that song.
    const std::string legacySong = SongIdentity::forLegacyScore("legacy-v");
    lib.addVersion(lib.addSong({.uuid = legacySong, .title = "Old"}), {.uuid = "legacy-v"});
    auto legacy = lib.await<std::optional<Score>>([&](auto d) { lib.repo->getScoreById("legacy-v", d); });
    ASSERT_TRUE(legacy);
    save(legacy->copyWith({.musicalKey = "E"}));
    save(Score::versionOf(*legacy, TextContent{"x"}, {}, instant(6'000)));
    // One song from the first half and the legacy one. A third would mean that one of the two
    // saves failed to find its song.
    EXPECT_EQ(count("SELECT 1 FROM songs"), 2);
    EXPECT_EQ(count("SELECT 1 FROM scores WHERE song_id = ?", {songRow(legacySong).id}), 2);
}

// Saving a version under another song uuid moves it. If the old song has no live version left it
// is tombstoned, but its tags and links stay in the tables.
TEST_F(SaveScoreTest, MovedVersionRetiresItsEmptiedSong) {
    auto [aId, a] = addLinkedSong(lib, "a", "only");
    auto bId = lib.addSong({.uuid = "b"});
    auto cId = lib.addSong({.uuid = "c"});
    lib.addVersion(cId, {.uuid = "c1"});
    lib.addVersion(cId, {.uuid = "c2"});

    // The empty tag and link lists describe song "b", the target. They must not be applied to "a",
    // which is checked below.
    save(a.copyWith({.songUuid = "b", .tagIds = std::vector<std::string>{},
                     .mediaLinks = std::vector<ScoreMediaLink>{}}));
    EXPECT_EQ(scoreRow("only").songId, bId);
    const SongRow retired = songRow("a");
    ASSERT_TRUE(retired.deletedAt);
    // The tombstone takes the clock's time, while updated_at keeps its old value, so retiring a
    // song does not look like an edit of it.
    EXPECT_EQ(retired.deletedAt->millisecondsSinceEpoch(), kSaveNowMs);
    EXPECT_EQ(retired.updatedAt.millisecondsSinceEpoch(), 1'000);
    EXPECT_EQ(tagLinks("a"), (std::set<std::string>{"t1", "t2"}));
    EXPECT_EQ(links("a").size(), 1u);
    EXPECT_EQ(aId, retired.id);

    // A song that keeps a live version stays live.
    save(draft("c1", "b"));
    EXPECT_FALSE(songRow("c").deletedAt);
    // The versions "only" and "c1" have both arrived in "b".
    EXPECT_EQ(count("SELECT 1 FROM scores WHERE song_id = ?", {bId}), 2);
}

// Both the version and its song start as tombstones, and one ordinary save has to clear both.
// Reading by id afterwards confirms that the version can be reached again.
TEST_F(SaveScoreTest, SavingATombstonedVersionBringsItBack) {
    auto songId = lib.addSong({.uuid = "s", .deleted = true});
    lib.addVersion(songId, {.uuid = "v", .deleted = true});
    save(draft("v", "s"));
    EXPECT_FALSE(scoreRow("v").deletedAt);
    EXPECT_FALSE(songRow("s").deletedAt);
    auto read = lib.await<std::optional<Score>>([&](auto d) { lib.repo->getScoreById("v", d); });
    EXPECT_TRUE(read);
}

// A file goes only if it lies in the app's audio folder and no link in any song names it after the
// save. Failing one of these conditions is enough to keep it.
TEST_F(SaveScoreTest, AudioFileLeftWithoutLinkIsDeleted) {
    // Below the app root but not in its audio folder, so it stands for a file that the user linked
    // in place.
    const fs::path outside = appData.path() / "elsewhere" / "own.mp3";
    fs::create_directories(outside.parent_path());
    std::ofstream(outside) << "ID3";
    struct Case {
        const char* name;
        fs::path file;
        bool sharedWithOtherSong;
        bool linkKept;
        bool deleted;
    } cases[] = {
        {"last link removed", audioFile("a.mp3"), false, false, true},
        {"another song links it", audioFile("b.mp3"), true, false, false},
        {"outside the app's audio folder", outside, false, false, false},
        {"link kept", audioFile("c.mp3"), false, true, false},
    };
    auto other = lib.addSong({.uuid = "other"});
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = std::to_string(++n);
        auto songId = lib.addSong({.uuid = "s" + id});
        lib.addVersion(songId, {.uuid = "v" + id});
        lib.addLink(songId, c.file.string(), 0, "localAudio");
        // The second link has kind "other" while the first is local audio. What protects the file
        // is the path, whatever kind of link names it.
        if (c.sharedWithOtherSong) lib.addLink(other, c.file.string(), 0, "other");
        // Every case saves this unrelated link, so the audio link is dropped by replacing the list
        // and not by emptying it.
        std::vector<ScoreMediaLink> kept{link(ScoreMediaKind::youtube, "https://yt/" + id)};
        if (c.linkKept) kept.push_back(link(ScoreMediaKind::localAudio, c.file.string()));
        save(draft("v" + id, "s" + id).copyWith({.mediaLinks = kept}));
        // Checked right after the save has reported back, so the deletion must be finished by
        // then.
        EXPECT_EQ(!fs::exists(c.file), c.deleted);
    }
}

// updateScore reads the stored version, hands it to the caller's function and saves what that
// returns. This spares a caller from writing back a copy that has become stale.
TEST_F(SaveScoreTest, AnUpdateChangesTheRowAsStoredAtThatMoment) {
    auto songId = lib.addSong({.uuid = "s"});
    lib.addVersion(songId, {.uuid = "v"});
    save(draft("v", "s").copyWith({.bpm = 90}));
    // The change sees what is stored now (the duration filled after the read
    // a caller may hold) and writes only what it changes.
    lib.await<bool>([&](auto done) { lib.repo->fillEmptyDuration("v", 200, done); });
    auto stored = lib.await<std::optional<Score>>([&](auto done) {
        lib.repo->updateScore("v", [](const Score& s) { return s.copyWith({.musicalKey = "A"}); }, done);
    });
    ASSERT_TRUE(stored);
    // The score handed back is the stored result, so it holds the filled duration along with the
    // new key.
    EXPECT_EQ(stored->durationSec(), std::optional<int>(200));
    EXPECT_EQ(scoreRow("v").musicalKey, "A");
    EXPECT_EQ(scoreRow("v").durationSec, 200);
    EXPECT_EQ(scoreRow("v").bpm, 90);

    struct Case {
        const char* name;
        const char* uuid;
        // Returning an empty optional means "leave it as it is". An unknown uuid ends in the same
        // empty result, not in an error.
        ScoreRepository::ScoreChange change;
    } cases[] = {
        {"nothing to change", "v", [](const Score&) { return std::optional<Score>(); }},
        {"no such version", "gone", [](const Score& s) { return s.copyWith({.musicalKey = "B"}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto none = lib.await<std::optional<Score>>([&](auto done) { lib.repo->updateScore(c.uuid, c.change, done); });
        EXPECT_FALSE(none);
        EXPECT_EQ(scoreRow("v").musicalKey, "A");
    }
}

// Covers a copy made for a link that was never saved. The result tells whether the file was
// removed: false for the named file, which stays, and true for the loose one, which is gone.
TEST_F(SaveScoreTest, AnAudioCopyIsGivenBackOnlyWhenNoLinkNamesIt) {
    const fs::path named = audioFile("named.m4a");
    const fs::path loose = audioFile("loose.m4a");
    auto songId = lib.addSong({.uuid = "s"});
    lib.addVersion(songId, {.uuid = "v"});
    lib.addLink(songId, named.string(), 0, "localAudio");
    EXPECT_FALSE(lib.await<bool>([&](auto done) { lib.repo->discardAudioCopy(named.string(), done); }));
    EXPECT_TRUE(fs::exists(named));
    EXPECT_TRUE(lib.await<bool>([&](auto done) { lib.repo->discardAudioCopy(loose.string(), done); }));
    EXPECT_FALSE(fs::exists(loose));
}

TEST_F(SaveScoreTest, FailedFileDeletionIsLoggedAndTheSaveSucceeds) {
    // A link that loops on itself: resolving the file's folder fails.
    fs::create_directories(appData.path() / "audio");
    // The link's target is its own path, so following it never ends and the file system reports an
    // error instead of a plain "not found".
    fs::create_directory_symlink(appData.path() / "audio" / "loop", appData.path() / "audio" / "loop");
    const std::string unreachable = (appData.path() / "audio" / "loop" / "x.mp3").string();
    const fs::path plain = audioFile("plain.mp3");
    auto songId = lib.addSong({.uuid = "s"});
    lib.addVersion(songId, {.uuid = "v"});
    // The unreachable file has the first position and the plain one the second, so that a failure
    // on the first can be seen not to stop the second.
    lib.addLink(songId, unreachable, 0, "localAudio");
    lib.addLink(songId, plain.string(), 1, "localAudio");

    // Has to exist before the save, as it collects only what is logged while it lives.
    test::LogCapture log;
    // The draft names no media links, which drops both stored ones and leaves both files without a
    // link.
    auto outcome = trySave(draft("v", "s").copyWith({.musicalKey = "F"}));
    EXPECT_TRUE(outcome.ok()) << outcome.errorMessage();
    EXPECT_EQ(scoreRow("v").musicalKey, "F");
    EXPECT_TRUE(links("s").empty());
    EXPECT_FALSE(fs::exists(plain)) << "the next orphan is still deleted";
    auto warnings = log.warnings();
    // Exactly one warning, and it names the path, so the file left behind can be found from the
    // log.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(unreachable), std::string::npos) << warnings[0];
}

// Without a clean-up service the links are still removed from the database, but files on disk are
// never touched.
TEST(SaveScoreWithoutCleanup, KeepsEveryFile) {
    test::TempDir appData;
    fs::create_directories(appData.path() / "audio");
    const fs::path file = appData.path() / "audio" / "a.mp3";
    std::ofstream(file) << "ID3";
    // Built without options, unlike the fixture's library, so this repository has no file
    // clean-up.
    ScoreLibrary lib;
    auto songId = lib.addSong({.uuid = "s"});
    lib.addVersion(songId, {.uuid = "v"});
    lib.addLink(songId, file.string(), 0, "localAudio");
    lib.await<std::monostate>([&](auto d) {
        lib.repo->saveScore(Score({.uuid = "v", .songUuid = "s", .title = "Song", .createdAt = instant(1'000),
                                   .updatedAt = instant(1'000)}),
                            d);
    });
    EXPECT_EQ(lib.rows("SELECT 1 FROM song_media_links").size(), 0u);
    EXPECT_TRUE(fs::exists(file));
}

// The save is one transaction, and files are deleted only after it has gone through. A file
// removed earlier could not be brought back by a rollback.
TEST_F(SaveScoreTest, FailedSaveKeepsEverythingAsItWasAndDeletesNoFile) {
    const fs::path audio = audioFile("a.mp3");
    auto [songId, score] = addLinkedSong(lib, "s", "v");
    lib.addLink(songId, audio.string(), 1, "localAudio");
    const auto linksBefore = links("s");
    // The version write fails after the song row and its tags were written.
    lib.execute("CREATE TRIGGER fail_version BEFORE UPDATE ON scores WHEN NEW.musical_key = 'boom' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    // Changes the title, a tag and the links along with the key that sets off the trigger, so
    // there is something to roll back in every table that is checked.
    auto outcome = trySave(score.copyWith({.title = "Changed",
                                           .musicalKey = "boom",
                                           .tagIds = std::vector<std::string>{"t1"},
                                           .mediaLinks = std::vector<ScoreMediaLink>{}}));
    ASSERT_FALSE(outcome.ok());
    // The text raised by the trigger has to reach the caller, which shows that the save failed for
    // this reason and not for another.
    EXPECT_NE(outcome.errorMessage().find("refused"), std::string::npos) << outcome.errorMessage();
    EXPECT_EQ(songRow("s").title, "Song");
    EXPECT_EQ(tagLinks("s"), (std::set<std::string>{"t1", "t2"}));
    EXPECT_EQ(links("s"), linksBefore);
    // The rolled back link still names this file, so deleting it would have left a link to
    // nothing.
    EXPECT_TRUE(fs::exists(audio));
}

// The counterpart for restoreSong: the trigger refuses the new link, and title, tags and links
// must all be as they were.
TEST_F(SaveScoreTest, FailedRestoreKeepsEverythingAsItWas) {
    auto [songId, score] = addLinkedSong(lib, "s", "v");
    lib.execute("CREATE TRIGGER fail_link BEFORE INSERT ON song_media_links WHEN NEW.url = 'boom' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    std::optional<Outcome<std::monostate>> got;
    // Called with its own callback, because the restore helper is meant for calls that succeed and
    // trySave takes a Score, not a Song.
    lib.repo->restoreSong(Song{.uuid = "s",
                               .title = "Changed",
                               .tagIds = {},
                               .mediaLinks = {link(ScoreMediaKind::other, "boom")},
                               .createdAt = instant(1'000),
                               .updatedAt = instant(2'000)},
                          [&](Outcome<std::monostate> o) { got.emplace(std::move(o)); });
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return got.has_value(); }));
    EXPECT_FALSE(got->ok());
    EXPECT_EQ(songRow("s").title, "Song");
    EXPECT_EQ(tagLinks("s"), (std::set<std::string>{"t1", "t2"}));
    EXPECT_EQ(links("s"), (std::vector<StoredLink>{{"youtube", "https://yt/a", "Live", 0}}));
}

// A restore writes the song exactly as given, times included, clears the tombstone and replaces
// tags and links. It shares the rules for booklet numbers, unknown tags and link positions with
// saveScore, but not the one for collections.
TEST_F(SaveScoreTest, RestoreSongStoresTheWholeSongAsLive) {
    lib.execute("INSERT INTO collections (id, uuid, name, numbered, created_at, updated_at) VALUES "
                "(2, 'c2', 'Two', 0, ?, ?), (3, 'c3', 'Three', 0, ?, ?)",
                {test::stamp(0), test::stamp(0), test::stamp(0), test::stamp(0)});
    // A current collection is set only to show that a restore ignores it: the cases below expect
    // the default 1 and never 3 for an unknown uuid.
    lib.execute("INSERT INTO app_settings (id, current_collection_uuid, updated_at) VALUES (1, 'c3', ?)",
                {test::stamp(0)});
    lib.addTag("t1", "t1");
    const fs::path audio = audioFile("kept.mp3");
    // The row to be restored is tombstoned and sits in collection 2, which differs from the
    // default and from the current one.
    auto existing = lib.addSong({.uuid = "old", .collectionId = 2, .deleted = true});
    lib.addLink(existing, audio.string(), 0, "localAudio");

    Song song{.uuid = "old",
              .title = "Back",
              .artist = "Band",
              .coverArtPath = "/covers/x.jpg",
              .tagIds = {"t1", "nope"},
              .mediaLinks = {link(ScoreMediaKind::spotify, "https://sp", "S", 4)},
              .collectionUuid = "nope",
              .bookletNumber = " 3  a",
              .rightsSociety = "SIAE",
              .ccli = "9",
              .createdAt = instant(2'000),
              .updatedAt = instant(3'000)};
    restore(song);
    SongRow row = songRow("old");
    EXPECT_EQ(row.id, existing);
    EXPECT_FALSE(row.deletedAt);
    EXPECT_EQ(row.title, "Back");
    EXPECT_EQ(row.artist, "Band");
    EXPECT_EQ(row.coverArtPath, "/covers/x.jpg");
    EXPECT_EQ(row.collectionId, 2) << "an unknown collection keeps the row's";
    EXPECT_EQ(row.bookletNumber, "3 a");
    EXPECT_EQ(row.rightsSociety, "SIAE");
    EXPECT_EQ(row.ccli, "9");
    // The stored times are simply replaced. There is no comparison with the old row and no use of
    // the clock here.
    EXPECT_EQ(row.createdAt.millisecondsSinceEpoch(), 2'000);
    EXPECT_EQ(row.updatedAt.millisecondsSinceEpoch(), 3'000);
    EXPECT_EQ(tagLinks("old"), (std::set<std::string>{"t1"}));
    EXPECT_EQ(links("old"), (std::vector<StoredLink>{{"spotify", "https://sp", "S", 0}}));
    // The song no longer links this file, and the fixture has clean-up turned on. A save in the
    // same position would have deleted it.
    EXPECT_TRUE(fs::exists(audio)) << "a restore deletes no file";

    // Without a stored row there is no collection to keep, so an unknown or absent uuid falls back
    // to the default one.
    struct Case {
        const char* name;
        std::optional<std::string> collectionUuid;
        std::int64_t expected;
    } cases[] = {
        {"unknown collection, no row: the default collection", "nope", 1},
        {"no collection, no row: the default collection", std::nullopt, 1},
        {"live collection", "c2", 2},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string uuid = "new" + std::to_string(++n);
        restore(Song{.uuid = uuid, .title = "T", .collectionUuid = c.collectionUuid});
        EXPECT_EQ(songRow(uuid).collectionId, c.expected);
    }
}

// One save writes to several tables, yet a watcher of the library should be told once, and only
// with the finished state.
TEST_F(SaveScoreTest, OpenLibraryStreamSeesTheSave) {
    auto songId = lib.addSong({.uuid = "s", .title = "Before"});
    lib.addVersion(songId, {.uuid = "v"});
    test::Emissions<std::vector<Score>> seen;
    auto sub = lib.repo->watchScores(seen.listener());
    // The first emission is the state at the time of subscribing. Waiting for it keeps it from
    // being mixed up with the one caused by the save.
    ASSERT_TRUE(seen.waitFor(1));
    ASSERT_EQ(seen.last().size(), 1u);

    save(draft("v", "s").copyWith({.title = "After"}));
    ASSERT_TRUE(seen.waitFor(2));
    // Let anything else queued behind the save arrive before counting.
    for (int round = 0; round < 3; ++round) {
        // An empty database job followed by a callback posted to the main loop passes through both
        // queues, which gives a surplus emission the chance to arrive.
        lib.db->run([](DatabaseSession&) {}).get();
        bool reached = false;
        postToMainContext(nullptr, [&] { reached = true; });
        ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return reached; }));
    }
    // One emission for subscribing and one for the save. A third would mean that a single save
    // notified more than once.
    EXPECT_EQ(seen.size(), 2u);
    ASSERT_EQ(seen.last().size(), 1u);
    EXPECT_EQ(seen.last().front().title(), "After");
}

}  // namespace
}  // namespace bramet
