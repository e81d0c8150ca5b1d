/*
 * Stores songs and score versions, reads them back through the repository and checks the records
 * that come out. Each test builds its own ScoreLibrary, fills it through the fixture helpers or
 * raw SQL, and uses await to turn a callback-style read into a plain value. A single record can be
 * fetched by two routes, the plain read by id and the viewer read, and several tests hold both to
 * the same answer. The viewer route may have a connection of its own, so its tests also capture
 * the log, which tells whether the fallback was taken.
 */
#include <gtest/gtest.h>

#include "core/logging/app_logger.hpp"
#include "features/songs/data/score_library_fixture.hpp"
#include "support/log_capture.hpp"

namespace bramet {
namespace {

using test::instant;
using test::ScoreLibrary;

// The repository answers through a callback; await passes it done and returns the value it was
// called with.
std::optional<Score> byId(ScoreLibrary& lib, const std::string& uuid) {
    return lib.await<std::optional<Score>>([&](auto done) { lib.repo->getScoreById(uuid, done); });
}
// Same shape as byId, so a test can hold the two routes side by side. Which connection serves it
// depends on the viewerReads the library was built with.
std::optional<Score> forViewer(ScoreLibrary& lib, const std::string& uuid) {
    return lib.await<std::optional<Score>>([&](auto done) { lib.repo->getScoreByIdForViewer(uuid, done); });
}

TEST(SqliteScoreRepositoryRead, VersionsOfDeletedSongsAreNeverReturned) {
    ScoreLibrary lib;
    auto gone = lib.addSong({.uuid = "song-gone", .title = "Gone", .deleted = true});
    // The version row is not marked as deleted, only its song is. A read that looked at the
    // version's own mark alone would still return v-gone.
    lib.addVersion(gone, {.uuid = "v-gone", .text = "x"});
    auto kept = lib.addSong({.uuid = "song-kept", .title = "Kept"});
    lib.addVersion(kept, {.uuid = "v-kept", .text = "y"});

    EXPECT_FALSE(byId(lib, "v-gone"));
    EXPECT_FALSE(forViewer(lib, "v-gone"));
    auto all = lib.await<std::vector<Score>>([&](auto done) { lib.repo->getAllScores(done); });
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].uuid(), "v-kept");
    // The reads that start from the song agree: no version summaries for its uuid and no song
    // record either.
    EXPECT_TRUE(lib.await<std::vector<ScoreVersionSummary>>([&](auto d) { lib.repo->getVersions("song-gone", d); })
                    .empty());
    EXPECT_FALSE(lib.await<std::optional<Song>>([&](auto d) { lib.repo->getSong("song-gone", d); }));
}

TEST(SqliteScoreRepositoryRead, ViewerReadGroupsJoinedRowsIntoOneRecord) {
    ScoreLibrary lib;
    auto song = lib.addSong({.uuid = "s1", .title = "Tagged", .artist = "Band", .cover = "/c.jpg"});
    lib.addVersion(song, {.uuid = "v1", .key = "G", .text = "[G]la"});
    auto red = lib.addTag("tag-red", "red");
    auto blue = lib.addTag("tag-blue", "blue");
    // Two tags and three links hang on one song. A plain join of both would give 2 x 3 = 6 rows
    // for v1, which must fold back into two tags and three links without repeats.
    lib.linkTag(song, red);
    lib.linkTag(song, blue);
    // Stored with positions 2, 0, 1: insertion order would give c, a, b, and sorting by position
    // gives a, b, c.
    lib.addLink(song, "https://c", 2);
    lib.addLink(song, "https://a", 0);
    lib.addLink(song, "https://b", 1);

    for (const auto& score : {forViewer(lib, "v1"), byId(lib, "v1")}) {
        ASSERT_TRUE(score);
        // Sorted on a copy because the order of tags is left open here, unlike that of the links.
        std::vector<std::string> tags = score->tagIds();
        std::sort(tags.begin(), tags.end());
        EXPECT_EQ(tags, (std::vector<std::string>{"tag-blue", "tag-red"}));
        ASSERT_EQ(score->mediaLinks().size(), 3u);
        EXPECT_EQ(score->mediaLinks()[0].url, "https://a");
        EXPECT_EQ(score->mediaLinks()[1].url, "https://b");
        EXPECT_EQ(score->mediaLinks()[2].url, "https://c");
        EXPECT_EQ(score->songUuid(), "s1");
        EXPECT_EQ(score->artist(), "Band");
        EXPECT_EQ(score->coverArtPath(), "/c.jpg");
        // No collection was given to addSong, and the record then names the default one.
        EXPECT_EQ(score->collectionUuid(), std::string(AppDatabase::kDefaultCollectionUuid));
        EXPECT_EQ(score->content(), ScoreContent(TextContent{"[G]la"}));
        // Reads of a single version leave the lists of keys and facets empty, although v1 has the
        // key G. The list read getScoresWithoutCover does fill the facets.
        EXPECT_TRUE(score->versionKeys().empty());
        EXPECT_TRUE(score->versionFacets().empty());
    }
}

TEST(SqliteScoreRepositoryRead, ContentFollowsTheStoredType) {
    ScoreLibrary lib;
    auto song = lib.addSong({.uuid = "s1"});
    // Added without a text, it must still read as text content with an empty string, which keeps
    // it distinct from content that is not loaded.
    lib.addVersion(song, {.uuid = "text-null", .type = "text"});
    lib.addVersion(song, {.uuid = "pdf", .type = "pdf", .pdfPath = "/p.pdf", .pdfUrl = "https://x/p.pdf"});
    lib.addVersion(song, {.uuid = "unloaded", .type = "unloaded"});
    EXPECT_EQ(byId(lib, "text-null")->content(), ScoreContent(TextContent{""}));
    EXPECT_EQ(byId(lib, "pdf")->content(),
              ScoreContent(PdfContent{std::string("/p.pdf"), std::string("https://x/p.pdf")}));
    EXPECT_EQ(byId(lib, "unloaded")->content(), ScoreContent(UnloadedContent{}));
}

TEST(SqliteScoreRepositoryRead, VersionCountIgnoresDeletedVersions) {
    ScoreLibrary lib;
    auto song = lib.addSong({.uuid = "s1"});
    for (const char* id : {"a", "b", "c"}) lib.addVersion(song, {.uuid = id});
    lib.addVersion(song, {.uuid = "d", .deleted = true});
    // Three live versions and one deleted give 3, not 4, on both routes.
    EXPECT_EQ(byId(lib, "a")->versionCount(), 3);
    EXPECT_EQ(forViewer(lib, "a")->versionCount(), 3);
    EXPECT_FALSE(byId(lib, "d"));
}

TEST(SqliteScoreRepositoryRead, ViewerLaneFallsBackToTheMainConnectionAndLogsOnce) {
    test::LibraryFile empty;  // no library file here: the read-only connection cannot open
    // Declaration order matters: lib is built with a raw pointer to broken, and locals are
    // destroyed in reverse, so lib goes before the connection it points to.
    auto broken = empty.openViewer();
    ScoreLibrary lib({.viewerReads = broken.get()});
    auto song = lib.addSong({.uuid = "s1", .title = "Fallback"});
    lib.addVersion(song, {.uuid = "v1"});

    // Starts after the setup, so the single record expected below belongs to the viewer read.
    test::LogCapture log;
    auto score = forViewer(lib, "v1");
    ASSERT_TRUE(score);
    EXPECT_EQ(score->title(), "Fallback");
    ASSERT_EQ(log.records().size(), 1u);
    // Compared word for word, so a change to the logged message has to be made here as well.
    EXPECT_EQ(log.records()[0].line, "Lettura del viewer fallita, ripiego sulla connessione principale");
    EXPECT_EQ(log.records()[0].level, LogLevel::error);
    EXPECT_TRUE(log.records()[0].error.has_value() && !log.records()[0].error->empty())
        << "the failure is the record's error";
    EXPECT_EQ(log.records()[0].stackTrace, std::nullopt) << "not a stack trace";
}

TEST(SqliteScoreRepositoryRead, WithoutViewerDatabaseTheMainOneAnswersSilently) {
    ScoreLibrary lib;
    auto song = lib.addSong({.uuid = "s1"});
    lib.addVersion(song, {.uuid = "v1"});
    test::LogCapture log;
    // Having no viewerReads is an ordinary setup, not a failure: the version is found and, unlike
    // with a broken connection, nothing is logged.
    EXPECT_TRUE(forViewer(lib, "v1"));
    EXPECT_TRUE(log.records().empty());
}

TEST(SqliteScoreRepositoryRead, WorkingViewerDatabaseAnswers) {
    ScoreLibrary lib;
    auto song = lib.addSong({.uuid = "s1", .title = "Via viewer"});
    lib.addVersion(song, {.uuid = "v1"});
    // Opened on the library's own file. A second repository over the same main database takes this
    // connection, since lib.repo was made without one.
    auto viewer = lib.file.openViewer();
    SqliteScoreRepository repo(*lib.db, {.viewerReads = viewer.get()});
    test::LogCapture log;
    auto score = lib.await<std::optional<Score>>([&](auto d) { repo.getScoreByIdForViewer("v1", d); });
    ASSERT_TRUE(score);
    EXPECT_EQ(score->title(), "Via viewer");
    // The title proves little, as the main connection would give the same one. The empty log shows
    // that the fallback, which logs an error, was not taken.
    EXPECT_TRUE(log.records().empty());
}

TEST(SqliteScoreRepositoryRead, VersionSummariesAreOldestFirstWithTabsFromTheText) {
    ScoreLibrary lib;
    auto song = lib.addSong({.uuid = "s1"});
    // has_tab stored as 1 on a text without a tab block: the text decides.
    lib.addVersion(song, {.uuid = "newest", .label = "Live", .createdMs = 3'000, .hasTab = true});
    // hasTab is left out here, yet the summary must report a tab because the text holds a {sot} to
    // {eot} block.
    lib.addVersion(song, {.uuid = "oldest", .key = "Am", .text = "{sot}\ne|--0--|\n{eot}", .createdMs = 1'000});
    lib.addVersion(song, {.uuid = "pdf", .type = "pdf", .instrument = "bass", .createdMs = 2'000});
    auto versions = lib.await<std::vector<ScoreVersionSummary>>([&](auto d) { lib.repo->getVersions("s1", d); });
    ASSERT_EQ(versions.size(), 3u);
    // Stored as 3'000, 1'000 and 2'000 ms, so creation order gives oldest, pdf, newest. Whole
    // summaries are compared, so fields not named here must hold their defaults.
    EXPECT_EQ(versions[0], (ScoreVersionSummary{.uuid = "oldest",
                                                .musicalKey = "Am",
                                                .contentKind = ScoreContentKind::text,
                                                .hasTab = true}));
    EXPECT_EQ(versions[1], (ScoreVersionSummary{
                               .uuid = "pdf", .contentKind = ScoreContentKind::pdf, .instrument = "bass"}));
    EXPECT_EQ(versions[2], (ScoreVersionSummary{
                               .uuid = "newest", .versionLabel = "Live", .contentKind = ScoreContentKind::text}));
}

TEST(SqliteScoreRepositoryRead, SongsKeepTheUuidOfADeletedCollection) {
    ScoreLibrary lib;
    lib.execute(
        "INSERT INTO collections (uuid, name, created_at, updated_at, deleted_at) VALUES ('col-x', 'X', ?, ?, ?)",
        {test::stamp(0), test::stamp(0), test::stamp(0)});
    // Songs refer to a collection by its numeric row id while the Song record carries the uuid, so
    // the id is looked up first.
    auto colId = lib.rows("SELECT id FROM collections WHERE uuid = 'col-x'")[0].readInt("id");
    auto song = lib.addSong({.uuid = "s1", .title = "In X", .collectionId = colId});
    lib.addLink(song, "https://b", 1);
    lib.addLink(song, "https://a", 0);
    lib.linkTag(song, lib.addTag("t1", "one"));
    lib.addSong({.uuid = "s2", .title = "Gone", .deleted = true});

    auto songs = lib.await<std::vector<Song>>([&](auto d) { lib.repo->getAllSongs(d); });
    ASSERT_EQ(songs.size(), 1u);
    // The deleted collection is neither blanked nor replaced by the default one.
    EXPECT_EQ(songs[0].collectionUuid, "col-x");
    EXPECT_EQ(songs[0].tagIds, std::vector<std::string>{"t1"});
    ASSERT_EQ(songs[0].mediaLinks.size(), 2u);
    EXPECT_EQ(songs[0].mediaLinks[0].url, "https://a");
    EXPECT_EQ(songs[0].createdAt, instant(1'000));
    auto one = lib.await<std::optional<Song>>([&](auto d) { lib.repo->getSong("s1", d); });
    ASSERT_TRUE(one);
    // The single read must equal the list read as a whole, so the two may not drift apart in how
    // they gather tags, links and collection.
    EXPECT_EQ(*one, songs[0]);
}

TEST(SqliteScoreRepositoryRead, LargeLibrariesAreHydratedSliceBySlice) {
    // More songs than one bound id list may hold, so the lookups of tags,
    // links and counts run over several slices.
    ScoreLibrary lib;
    auto tag = lib.addTag("t", "all");
    // One transaction spares SQLite a commit for each insert. The get() waits for it to end, so
    // the read below sees the whole library.
    lib.db->transaction([&](DatabaseSession& s) {
          for (int i = 0; i < 1'200; ++i) {
              s.execute("INSERT INTO songs (uuid, title, created_at, updated_at) VALUES (?, ?, ?, ?)",
                        {"s" + std::to_string(i), "T" + std::to_string(i), test::stamp(0), test::stamp(0)});
              // Taken right after the insert into songs, because the inserts into scores below
              // move the last row id on.
              auto id = s.lastInsertRowId();
              for (int v = 0; v < 2; ++v) {
                  s.execute(
                      "INSERT INTO scores (uuid, song_id, content_type, created_at, updated_at) VALUES (?, ?, "
                      "'text', ?, ?)",
                      {"v" + std::to_string(i) + "-" + std::to_string(v), id, test::stamp(0), test::stamp(0)});
              }
              s.execute("INSERT INTO song_tags (song_id, tag_id) VALUES (?, ?)", {id, tag});
              s.execute(
                  "INSERT INTO song_media_links (song_id, kind, url, position, created_at) VALUES (?, 'other', ?, "
                  "0, ?)",
                  {id, "https://x/" + std::to_string(i), test::stamp(0)});
          }
      }).get();
    auto all = lib.await<std::vector<Score>>([&](auto d) { lib.repo->getAllScores(d); });
    ASSERT_EQ(all.size(), 2'400u);
    // 1'200 songs with 2 versions each make 2'400 records. All are checked, since a slice that is
    // skipped or run twice would spoil only some of them.
    for (const auto& score : all) {
        ASSERT_EQ(score.versionCount(), 2) << score.uuid();
        ASSERT_EQ(score.tagIds(), std::vector<std::string>{"t"}) << score.uuid();
        ASSERT_EQ(score.mediaLinks().size(), 1u) << score.uuid();
    }
}

TEST(SqliteScoreRepositoryRead, AnUnreadableRowIsSkippedNotFatal) {
    ScoreLibrary lib;
    auto song = lib.addSong({.uuid = "s1"});
    lib.addVersion(song, {.uuid = "good"});
    lib.addVersion(song, {.uuid = "odd-type"});
    lib.addVersion(song, {.uuid = "bad-date"});
    // Each of the two rows is damaged in one column: here an unknown content type, below a date
    // that cannot be parsed.
    lib.execute("UPDATE scores SET content_type = 'hologram' WHERE uuid = 'odd-type'");
    lib.execute("UPDATE scores SET created_at = 'yesterday-ish' WHERE uuid = 'bad-date'");
    test::LogCapture log;
    auto all = lib.await<std::vector<Score>>([&](auto d) { lib.repo->getAllScores(d); });
    // The two kinds of damage end differently. An unknown type leaves a usable record with
    // unloaded content, while a broken date costs the whole record, so two of three rows come
    // back.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].uuid(), "good");
    EXPECT_EQ(all[1].uuid(), "odd-type");
    EXPECT_EQ(all[1].content(), ScoreContent(UnloadedContent{}));
    EXPECT_GE(log.records().size(), 2u);
    for (const auto& r : log.records()) EXPECT_EQ(r.level, LogLevel::warning);
}

// Stored times mix the UTC form and the local form with an offset, so their
// text order is not their time order: "T10:30Z" sorts before "T11:15 +01:00"
// though it is a quarter of an hour later.
TEST(SqliteScoreRepositoryRead, StoredTimesAreOrderedAsInstantsNotAsText) {
    const std::string later = "2025-06-15T10:30:00.000Z";
    const std::string earlier = "2025-06-15T11:15:00.000 +01:00";
    ScoreLibrary lib;
    auto song = lib.addSong({.uuid = "s1"});
    lib.addVersion(song, {.uuid = "utc", .sourceUrl = "https://x"});
    lib.addVersion(song, {.uuid = "offset", .sourceUrl = "https://x"});
    auto other = lib.addSong({.uuid = "s2"});
    lib.addVersion(other, {.uuid = "other"});
    // Each version gets one stamp for both creation and last access, so the same pair tests the
    // order of versions and the choice of the last opened: 10:30 UTC for utc, 10:15 UTC for
    // offset.
    for (const auto& [uuid, stamp] : {std::pair{"utc", later}, {"offset", earlier}}) {
        lib.execute("UPDATE scores SET created_at = ?, last_accessed_at = ? WHERE uuid = ?", {stamp, stamp, uuid});
    }
    // Later than both in time, but as text T10:40 sorts before T11:15, so a text comparison would
    // put s1 first in the recent list.
    lib.execute("UPDATE scores SET last_accessed_at = ? WHERE uuid = 'other'", {"2025-06-15T10:40:00.000Z"});

    auto versions = lib.await<std::vector<ScoreVersionSummary>>([&](auto d) { lib.repo->getVersions("s1", d); });
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].uuid, "offset") << "oldest first";
    EXPECT_EQ(versions[1].uuid, "utc");

    auto bySource =
        lib.await<std::optional<Score>>([&](auto d) { lib.repo->getScoreBySourceUrl("https://x", d); });
    ASSERT_TRUE(bySource);
    // Both versions share the address; comparing the stamps as text would pick offset instead.
    EXPECT_EQ(bySource->uuid(), "utc") << "the last opened of the address";

    test::Emissions<std::vector<Score>> recent;
    auto subscription = lib.repo->watchRecentlyAccessedScores(10, recent.listener());
    ASSERT_TRUE(recent.waitFor(1));
    // Three versions have an access time, but the list holds one record per song.
    ASSERT_EQ(recent.last().size(), 2u);
    EXPECT_EQ(recent.last()[0].songUuid(), "s2") << "opened at 10:40, after both versions of the other song";
    EXPECT_EQ(recent.last()[1].songUuid(), "s1");
}

}  // namespace
}  // namespace bramet
