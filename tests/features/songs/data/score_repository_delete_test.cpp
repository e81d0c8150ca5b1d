/*
 * Exercises the two-step deletion of songs and versions: a delete stamps rows and returns a
 * PendingDeletion, which is then either undone or committed. The fixture supplies a movable clock,
 * real files in a temporary app-data folder and a recording retry queue, so each step can be
 * checked in the database, on disk and in the queue. Many tests take a text dump of the affected
 * tables first and compare it afterwards to show that nothing else changed. Later tests build a
 * second repository over the same database to play the next start of the app. The clock must be
 * set before a delete, because its instant is what undo and commit later match rows against.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "core/data/database/date_time_codec.hpp"
#include "core/data/services/tombstone_purge_service.hpp"
#include "core/logging/app_logger.hpp"
#include "core/utils/app_data_directory.hpp"
#include "features/songs/data/library_startup_maintenance.hpp"
#include "features/songs/data/score_library_fixture.hpp"
#include "support/log_capture.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;
using test::ScoreLibrary;
using test::stamp;

constexpr std::int64_t kNowMs = 1'750'000'000'000;  // 2025-06-15
constexpr std::int64_t kDayMs = 86'400'000;

class FakeRetryStore final : public CoverArtRetryStore {
public:
    // One inner list per removeAll call, so a test can check how the uuids were batched as well as
    // which ones were dropped.
    std::vector<std::vector<std::string>> removed;
    bool fail = false;
    std::vector<CoverArtRetryEntry> getAll() override { return {}; }
    void put(const CoverArtRetryEntry&) override {}
    void remove(const std::string&) override {}
    void removeAll(const std::vector<std::string>& uuids) override {
        // Throws before recording, so a failed call leaves no trace in removed.
        if (fail) throw std::runtime_error("retry queue unavailable");
        removed.push_back(uuids);
    }
};

// A library file, an app-data folder with real owned files, a clock the test
// moves and a retry queue that records what it was asked to drop.
class DeleteFixture : public ::testing::Test {
protected:
    test::ScopedTimeZone zone{"Europe/Rome"};
    test::TempDir appData;
    DateTime now = DateTime::fromMillisecondsSinceEpoch(kNowMs);
    std::shared_ptr<FakeRetryStore> retries = std::make_shared<FakeRetryStore>();
    // Must stay below appData, now and retries: members are initialised in declaration order, and
    // options() reads the folder path and the retry store while this one is being built.
    ScoreLibrary lib{options()};

    SqliteScoreRepository::Options options() {
        SqliteScoreRepository::Options o;
        // The clock reads the fixture's member at call time, so assigning now also moves time for
        // repositories that already exist.
        o.clock = [this] { return now; };
        o.retryStore = retries;
        fs::path root = appData.path();
        o.fileCleanup =
            std::make_shared<AppFileCleanupService>([root] { return root; }, [root] { return root / "tmp"; });
        return o;
    }

    // Creates missing parent folders and returns the full path in the same text form that tests
    // store in the database, so the row and the file on disk agree.
    std::string file(const std::string& relative) {
        fs::path path = appData.path() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "data";
        return path.string();
    }
    // Looks at the entry itself and does not follow a link, so a link whose target is gone still
    // counts as present.
    static bool exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

    // This wrapper and the ones below turn the callback interface into blocking calls. A failed
    // outcome surfaces as an exception, which is how the tests for failing deletes and commits
    // observe it.
    PendingDeletion deleteVersion(const std::string& uuid) {
        return lib.await<PendingDeletion>([&](auto done) { lib.repo->deleteVersion(uuid, done); });
    }
    PendingDeletion deleteSong(const std::string& uuid) {
        return lib.await<PendingDeletion>([&](auto done) { lib.repo->deleteSong(uuid, done); });
    }
    std::vector<PendingDeletion> deleteSongs(const std::vector<std::string>& uuids) {
        return lib.await<std::vector<PendingDeletion>>([&](auto done) { lib.repo->deleteSongs(uuids, done); });
    }
    void undo(const PendingDeletion& d) {
        lib.await<std::monostate>([&](auto done) { lib.repo->undoDeletion(d, done); });
    }
    void undoAll(const std::vector<PendingDeletion>& ds) {
        lib.await<std::monostate>([&](auto done) { lib.repo->undoDeletions(ds, done); });
    }
    void commit(const PendingDeletion& d) {
        lib.await<std::monostate>([&](auto done) { lib.repo->commitDeletion(d, done); });
    }
    void commitAll(const std::vector<PendingDeletion>& ds) {
        lib.await<std::monostate>([&](auto done) { lib.repo->commitDeletions(ds, done); });
    }
    void commitAbandoned() {
        lib.await<std::monostate>([&](auto done) { lib.repo->commitAbandonedDeletions(done); });
    }
    std::map<std::string, DateTime> scoreTombstones() {
        return lib.await<std::map<std::string, DateTime>>([&](auto done) { lib.repo->getScoreTombstones(done); });
    }
    std::map<std::string, DateTime> songTombstones() {
        return lib.await<std::map<std::string, DateTime>>([&](auto done) { lib.repo->getSongTombstones(done); });
    }
    std::vector<Score> liveScores() {
        return lib.await<std::vector<Score>>([&](auto done) { lib.repo->getAllScores(done); });
    }

    // Every row of the tables a deletion may touch, as text.
    std::string dump() {
        // The fixed sort order makes two dumps comparable as strings. Since the selects take all
        // columns, an equal dump also rules out a changed updated_at or a row that was deleted and
        // inserted again under another id.
        std::string out;
        for (const char* sql : {"SELECT * FROM songs ORDER BY id", "SELECT * FROM scores ORDER BY id",
                                "SELECT * FROM song_tags ORDER BY 1, 2", "SELECT * FROM song_media_links ORDER BY id",
                                "SELECT * FROM score_settings ORDER BY score_id",
                                "SELECT * FROM setlist_items ORDER BY id", "SELECT * FROM listen_cues ORDER BY id"}) {
            out += std::string(sql) + "\n";
            for (const auto& row : lib.rows(sql)) {
                for (std::size_t i = 0; i < row.size(); ++i) out += describeSqlValue(row.at(i)) + "|";
                out += "\n";
            }
        }
        return out;
    }
    std::int64_t count(const std::string& sql, std::vector<SqlValue> args = {}) {
        // The query has to name its result n, and it must return a row; a plain count(*) does so
        // even when nothing matches.
        return lib.rows(sql, std::move(args)).front().readInt("n");
    }
    std::optional<std::string> deletedAt(std::string_view table, const std::string& uuid) {
        // The table name is joined into the text because SQL parameters can stand for values but
        // not for identifiers. An unknown uuid makes at(0) throw, so nullopt means the row exists
        // and is live.
        auto rows = lib.rows("SELECT deleted_at FROM " + std::string(table) + " WHERE uuid = ?", {uuid});
        const auto* text = std::get_if<std::string>(&rows.at(0).at(0));
        return text ? std::optional<std::string>(*text) : std::nullopt;
    }

    std::int64_t setlistId() {
        // Created on first use and then shared by all entries of a test, as the row has a fixed
        // uuid.
        if (_setlist) return *_setlist;
        _setlist = lib.insert("INSERT INTO setlists (uuid, name, created_at, updated_at) VALUES ('set', 'Gig', ?, ?)",
                              {stamp(0), stamp(0)});
        return *_setlist;
    }
    void addSettings(std::int64_t versionId, std::int64_t capo) {
        lib.execute("INSERT INTO score_settings (score_id, capo, updated_at) VALUES (?, ?, ?)",
                    {versionId, capo, stamp(0)});
    }
    void addSetlistEntry(std::int64_t versionId, const std::string& uuid) {
        lib.execute("INSERT INTO setlist_items (uuid, setlist_id, score_id, sort_order) VALUES (?, ?, ?, 0)",
                    {uuid, setlistId(), versionId});
    }
    void addCue(std::int64_t versionId) {
        lib.execute("INSERT INTO listen_cues (score_id, media_url, cues, updated_at) VALUES (?, 'https://y', '[]', ?)",
                    {versionId, stamp(0)});
    }

    // A song with everything a deletion touches: a cover, a tag, a web link
    // and a local audio link, a text version and a PDF version, each with
    // settings, a setlist entry and a listen cue.
    struct Rich {
        std::int64_t songId, textId, pdfId;
        std::string cover, pdf, audio;
    };
    // The name is the root of all identifiers: "a" gives song a, versions a-text and a-pdf, tag
    // a-tag and files such as covers/a.jpg. Names must therefore differ within one test.
    Rich addRichSong(const std::string& name) {
        Rich r;
        r.cover = file("covers/" + name + ".jpg");
        r.pdf = file("pdfs/" + name + ".pdf");
        r.audio = file("audio/" + name + ".mp3");
        r.songId = lib.addSong({.uuid = name, .title = name, .cover = r.cover});
        r.textId = lib.addVersion(
            r.songId, {.uuid = name + "-text", .text = "{t:x}\n[G]la", .searchText = "x la", .hasTab = true});
        // The later creation time puts the PDF version after the text version, matching the row
        // order. It also lets a query on updated_at tell the two apart.
        r.pdfId =
            lib.addVersion(r.songId, {.uuid = name + "-pdf", .type = "pdf", .pdfPath = r.pdf, .createdMs = 2'000});
        lib.linkTag(r.songId, lib.addTag(name + "-tag", name + " tag"));
        lib.addLink(r.songId, "https://youtu.be/" + name, 0);
        lib.addLink(r.songId, r.audio, 1, "localAudio");
        for (auto id : {r.textId, r.pdfId}) {
            addSettings(id, 2);
            // Built from the version's row id, which gives the two entries of a song, and those of
            // several songs, different uuids.
            addSetlistEntry(id, "item-" + std::to_string(id));
            addCue(id);
        }
        return r;
    }

private:
    std::optional<std::int64_t> _setlist;
};

using ScoreDeletion = DeleteFixture;

// An empty deletion is still a valid value: it carries the clock's instant and can be passed to
// undo and commit, singly or repeated in a list. The unchanged dump shows that neither call falls
// back to touching rows that were already tombstones.
TEST_F(ScoreDeletion, NothingToDeleteGivesAnEmptyDeletionThatUndoAndCommitIgnore) {
    auto song = lib.addSong({.uuid = "s"});
    lib.addVersion(song, {.uuid = "gone", .deleted = true});
    lib.addSong({.uuid = "gone-song", .deleted = true});
    const std::string before = dump();

    struct Case {
        const char* what;
        std::function<PendingDeletion()> run;
    };
    const Case cases[] = {
        {"missing version", [&] { return deleteVersion("nope"); }},
        {"deleted version", [&] { return deleteVersion("gone"); }},
        {"missing song", [&] { return deleteSong("nope"); }},
        {"deleted song", [&] { return deleteSong("gone-song"); }},
    };
    for (const auto& c : cases) {
        auto deletion = c.run();
        EXPECT_TRUE(deletion.isEmpty()) << c.what;
        EXPECT_EQ(deletion.deletedAt, now) << c.what;
        undo(deletion);
        commit(deletion);
        commitAll({deletion, deletion});
        undoAll({deletion});
        EXPECT_EQ(dump(), before) << c.what;
    }
    // Not even an empty batch was sent to the retry queue.
    EXPECT_TRUE(retries->removed.empty());
    EXPECT_TRUE(deleteSongs({}).empty());
    EXPECT_TRUE(deleteSongs({"nope", "gone-song"}).empty());
    EXPECT_EQ(dump(), before);
}

// Of the three versions, old is already a tombstone and does not count. Deleting v1 leaves v2
// live, so the deletion names no song; deleting v2 empties the song, so the second deletion names
// s as well and stamps both rows with one instant.
TEST_F(ScoreDeletion, LastLiveVersionTakesItsSongAlongAndUndoBringsBothBack) {
    auto song = lib.addSong({.uuid = "s"});
    lib.addVersion(song, {.uuid = "v1"});
    lib.addVersion(song, {.uuid = "v2"});
    lib.addVersion(song, {.uuid = "old", .deleted = true});

    auto first = deleteVersion("v1");
    EXPECT_EQ(first, (PendingDeletion{std::nullopt, {"v1"}, now}));
    EXPECT_EQ(deletedAt("songs", "s"), std::nullopt);

    // One second later, so the two deletions carry different instants and the stamps show which of
    // them touched a row.
    now = DateTime::fromMillisecondsSinceEpoch(kNowMs + 1'000);
    auto last = deleteVersion("v2");
    EXPECT_EQ(last, (PendingDeletion{"s", {"v2"}, now}));
    EXPECT_EQ(deletedAt("songs", "s"), dateTimeToSql(now));
    EXPECT_EQ(deletedAt("scores", "v2"), dateTimeToSql(now));

    undo(last);
    EXPECT_EQ(deletedAt("songs", "s"), std::nullopt);
    EXPECT_EQ(deletedAt("scores", "v2"), std::nullopt);
    EXPECT_TRUE(deletedAt("scores", "v1")) << "another deletion's instant is not undone";
}

TEST_F(ScoreDeletion, AVersionWhoseSongRowIsMissingFailsAndStaysLive) {
    auto song = lib.addSong({.uuid = "s"});
    lib.addVersion(song, {.uuid = "v"});
    lib.db
        ->run([](DatabaseSession& s) {
            s.execute("PRAGMA foreign_keys = OFF");
            s.execute("DELETE FROM songs");
            s.execute("PRAGMA foreign_keys = ON");
        })
        .get();
    // The delete has to look at the song to decide whether it goes along. With that row gone it
    // fails, and the version must not stay stamped, since the caller received no deletion to undo.
    EXPECT_ANY_THROW(deleteVersion("v"));
    EXPECT_EQ(deletedAt("scores", "v"), std::nullopt) << "the stamp is rolled back";
}

TEST_F(ScoreDeletion, DeleteSongStampsEveryLiveVersionAndTellsTheWatchers) {
    auto song = lib.addSong({.uuid = "s"});
    lib.addVersion(song, {.uuid = "v1"});
    lib.addVersion(song, {.uuid = "old", .deleted = true});
    lib.addVersion(song, {.uuid = "v2"});
    test::Emissions<TableSet> writes;
    auto sub = lib.repo->watchLibraryWrites(writes.listener());

    auto deletion = deleteSong("s");
    // The deletion lists just the versions it stamped itself. Leaving out old is what keeps a
    // later undo from reviving a version that had been deleted on its own before.
    EXPECT_EQ(deletion, (PendingDeletion{"s", {"v1", "v2"}, now}));
    // Emissions come through the main loop, so the test waits for one before reading last().
    ASSERT_TRUE(writes.waitFor(1));
    EXPECT_TRUE(writes.last().count("scores") && writes.last().count("songs"));
    // The value is the default creation time of the spec, 1'000 ms, which doubles as the deletion
    // instant.
    EXPECT_EQ(deletedAt("scores", "old"), stamp(1'000)) << "an older tombstone keeps its instant";
    EXPECT_TRUE(liveScores().empty());
}

TEST_F(ScoreDeletion, UndoRestoresTheSongExactly) {
    addRichSong("a");
    addRichSong("b");
    auto other = lib.addSong({.uuid = "other"});
    lib.addVersion(other, {.uuid = "other-v"});
    const std::string before = dump();
    const auto live = liveScores();
    // Two versions each from a and b, plus other-v.
    ASSERT_EQ(live.size(), 5u);

    struct Case {
        const char* what;
        std::function<void()> deleteAndUndo;
    };
    const Case cases[] = {
        {"deleteSong", [&] { undo(deleteSong("a")); }},
        {"deleteSongs",
         [&] {
             // The songs are given in reverse of their insertion order, so the restore cannot
             // depend on rows and deletions lining up.
             undoAll(deleteSongs({"b", "a"}));
         }},
        {"deleteVersion twice",
         [&] {
             // The first deletion leaves a-pdf live and names no song; the second empties the song
             // and takes it along. Undoing both in one call must bring back two versions and one
             // song.
             auto first = deleteVersion("a-text");
             auto second = deleteVersion("a-pdf");
             undoAll({first, second});
         }},
    };
    for (const auto& c : cases) {
        c.deleteAndUndo();
        EXPECT_EQ(dump(), before) << c.what;
        EXPECT_EQ(liveScores(), live) << c.what;
    }
}

TEST_F(ScoreDeletion, CommitFinalisesTheRowsAndDeletesTheirOwnFiles) {
    auto a = addRichSong("a");
    auto b = addRichSong("b");
    auto deletion = deleteSong("a");
    // Finalised rows carry their deletion's instant one microsecond later.
    const auto instant = dateTimeToSql(DateTime::local(now.instant() + std::chrono::microseconds(1)));

    commit(deletion);

    EXPECT_EQ(count("SELECT count(*) AS n FROM song_tags WHERE song_id = ?", {a.songId}), 0);
    EXPECT_EQ(count("SELECT count(*) AS n FROM song_media_links WHERE song_id = ?", {a.songId}), 0);
    EXPECT_EQ(count("SELECT count(*) AS n FROM score_settings WHERE score_id IN (?, ?)", {a.textId, a.pdfId}), 0);
    EXPECT_EQ(count("SELECT count(*) AS n FROM setlist_items WHERE score_id IN (?, ?)", {a.textId, a.pdfId}), 0);
    // Both versions belong to the song, but the PDF version was created at 2'000 ms, so the
    // updated_at condition leaves just the text version. It began with text, search text and
    // has_tab set, so this count also shows that commit cleared all three without touching
    // updated_at.
    EXPECT_EQ(count("SELECT count(*) AS n FROM scores WHERE song_id = ? AND text_raw_chord_pro IS NULL AND "
                    "search_text IS NULL AND has_tab = 0 AND pdf_local_path IS NULL AND deleted_at = ? AND "
                    "updated_at = ?",
                    {a.songId, instant, stamp(1'000)}),
              1)
        << "text version emptied, nothing else changed";
    EXPECT_EQ(count("SELECT count(*) AS n FROM scores WHERE song_id = ? AND deleted_at = ?", {a.songId, instant}), 2)
        << "the rows stay as tombstones";
    for (const auto& path : {a.cover, a.pdf, a.audio}) EXPECT_FALSE(exists(path)) << path;
    // One inner list with both uuids: the commit hands all its versions to the queue in a single
    // call.
    EXPECT_EQ(retries->removed, (std::vector<std::vector<std::string>>{{"a-text", "a-pdf"}}));

    // The other song is untouched.
    for (const auto& path : {b.cover, b.pdf, b.audio}) EXPECT_TRUE(exists(path)) << path;
    EXPECT_EQ(count("SELECT count(*) AS n FROM score_settings WHERE score_id IN (?, ?)", {b.textId, b.pdfId}), 2);
    EXPECT_EQ(liveScores().size(), 2u);

    // Tombstones list the committed rows and, alike, the pending ones.
    auto pending = deleteVersion("b-text");
    // The committed rows show the shifted instant, while b-text, still pending, shows its
    // deletion's own instant unshifted.
    EXPECT_EQ(scoreTombstones(), (std::map<std::string, DateTime>{{"a-text", dateTimeFromSql(instant)},
                                                                  {"a-pdf", dateTimeFromSql(instant)},
                                                                  {"b-text", pending.deletedAt}}));
    // Song b is missing here because b-pdf is still live, so deleting b-text did not take the song
    // along.
    EXPECT_EQ(songTombstones(), (std::map<std::string, DateTime>{{"a", dateTimeFromSql(instant)}}));
}

TEST_F(ScoreDeletion, AnUnreadableDeletionStampIsLeftOutOfTheTombstonesWithAWarning) {
    auto song = lib.addSong({.uuid = "s"});
    lib.addVersion(song, {.uuid = "good"});
    lib.addVersion(song, {.uuid = "bad"});
    auto pending = deleteVersion("good");
    // The column is not NULL, so the row counts as deleted, but its text cannot be read back as a
    // time. One such row must not make the whole answer fail.
    lib.execute("UPDATE scores SET deleted_at = 'yesterday-ish' WHERE uuid = 'bad'");
    // Installed just before the call under test, so the setup cannot add warnings to the count.
    test::LogCapture log;
    EXPECT_EQ(scoreTombstones(), (std::map<std::string, DateTime>{{"good", pending.deletedAt}}));
    auto warnings = log.warnings();
    // Exactly one warning, and it quotes the raw value so that the broken row can be found.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("yesterday-ish"), std::string::npos) << warnings[0];
}

// An undo that comes after the commit (a second window's notice, a late
// click) would bring back a song with no text, tags, links or PDF file.
TEST_F(ScoreDeletion, UndoAfterCommitBringsNothingBack) {
    struct Case {
        const char* what;
        bool byStartUp;
    };
    for (const Case& c : {Case{"committed by its window", false}, Case{"finalised by a later start", true}}) {
        // The two rounds share one library, so each needs its own song name.
        auto a = addRichSong(c.byStartUp ? "late" : "a");
        auto deletion = deleteSong(c.byStartUp ? "late" : "a");
        if (c.byStartUp) {
            // The start-up pass skips recent deletions, so the clock moves a full day ahead before
            // the second repository runs it.
            now = DateTime::fromMillisecondsSinceEpoch(kNowMs + kDayMs);
            SqliteScoreRepository nextStart(*lib.db, options());
            lib.await<std::monostate>([&](auto done) { nextStart.commitAbandonedDeletions(done); });
        } else {
            commit(deletion);
        }
        // Taken after the commit: the undo has to leave the finalised rows exactly as they are,
        // without an error.
        const std::string before = dump();
        undo(deletion);
        EXPECT_EQ(dump(), before) << c.what;
        EXPECT_NE(deletedAt("songs", c.byStartUp ? "late" : "a"), std::nullopt) << c.what;
        // The versions must stay deleted too. A live version under a deleted song would be as
        // wrong as the emptied song coming back.
        EXPECT_EQ(count("SELECT count(*) AS n FROM scores WHERE song_id = ? AND deleted_at IS NULL", {a.songId}), 0)
            << c.what;
    }
}

// A second app on the library, or a start right after a crash, must not
// finalise a deletion a window may still offer to undo.
TEST_F(ScoreDeletion, TheStartUpPassLeavesDeletionsYoungerThanTheUndoWindowAlone) {
    auto young = addRichSong("young");
    auto old = addRichSong("old");
    // Each deletion takes its instant from the clock, so the clock is set back before each one and
    // then returned to kNowMs. To the start-up pass the old deletion is 180 seconds of age and the
    // young one 10, with the undo window ending somewhere between.
    now = DateTime::fromMillisecondsSinceEpoch(kNowMs - 3 * 60'000);
    auto oldDeletion = deleteSong("old");
    now = DateTime::fromMillisecondsSinceEpoch(kNowMs - 10'000);
    auto youngDeletion = deleteSong("young");
    now = DateTime::fromMillisecondsSinceEpoch(kNowMs);

    SqliteScoreRepository nextStart(*lib.db, options());
    lib.await<std::monostate>([&](auto done) { nextStart.commitAbandonedDeletions(done); });

    EXPECT_EQ(count("SELECT count(*) AS n FROM song_tags WHERE song_id = ?", {old.songId}), 0) << "finalised";
    EXPECT_FALSE(exists(old.pdf));
    EXPECT_EQ(count("SELECT count(*) AS n FROM song_tags WHERE song_id = ?", {young.songId}), 1) << "left alone";
    for (const auto& path : {young.cover, young.pdf, young.audio}) EXPECT_TRUE(exists(path)) << path;

    // The first repository created this deletion and a second one ran the pass, yet the undo still
    // works, because the state lives in the rows' stamps.
    undo(youngDeletion);
    EXPECT_EQ(deletedAt("songs", "young"), std::nullopt);
    EXPECT_EQ(count("SELECT count(*) AS n FROM scores WHERE song_id = ? AND text_raw_chord_pro IS NOT NULL",
                    {young.songId}),
              1)
        << "the undo brings the song back whole";
    // The old deletion was finalised by the pass, so its undo finds no row with a matching instant
    // and the song stays deleted.
    undo(oldDeletion);
    EXPECT_NE(deletedAt("songs", "old"), std::nullopt);
}

TEST_F(ScoreDeletion, RowsBroughtBackOrStampedAgainAreLeftAlone) {
    const DateTime later = DateTime::fromMillisecondsSinceEpoch(kNowMs + 5'000);
    struct Case {
        const char* what;
        std::string newDeletedAt;  // empty: saved live again
    };
    // Both cases leave the PendingDeletion pointing at rows that no longer carry its instant: one
    // has no stamp at all, the other a stamp five seconds later.
    const Case cases[] = {{"saved again", ""}, {"deleted again later", dateTimeToSql(later)}};
    for (const auto& c : cases) {
        auto a = addRichSong(std::string("song-") + (c.newDeletedAt.empty() ? "live" : "again"));
        const std::string uuid = std::string("song-") + (c.newDeletedAt.empty() ? "live" : "again");
        auto deletion = deleteSong(uuid);
        const SqlValue value = c.newDeletedAt.empty() ? SqlValue(SqlNull{}) : SqlValue(c.newDeletedAt);
        // Changes the stamps behind the deletion's back, on the song and on its versions, as
        // another writer to the same library would.
        lib.execute("UPDATE songs SET deleted_at = ? WHERE id = ?", {value, a.songId});
        lib.execute("UPDATE scores SET deleted_at = ? WHERE song_id = ?", {value, a.songId});
        const std::string before = dump();

        // Matching on uuid alone would revive the row deleted again later on undo, or strip the
        // live one on commit. Comparing the instant as well makes both calls skip it, and the
        // files stay too.
        undo(deletion);
        EXPECT_EQ(dump(), before) << c.what << ": undo";
        commit(deletion);
        EXPECT_EQ(dump(), before) << c.what << ": commit";
        for (const auto& path : {a.cover, a.pdf, a.audio}) EXPECT_TRUE(exists(path)) << c.what << " " << path;
    }
}

TEST_F(ScoreDeletion, CommitRechecksTheInstantOfEveryRowItRemovesLinksFor) {
    // One deletion, two versions: one of them saved live again before the commit.
    auto song = lib.addSong({.uuid = "s"});
    auto kept = lib.addVersion(song, {.uuid = "kept", .text = "keep me"});
    auto gone = lib.addVersion(song, {.uuid = "gone", .text = "drop me"});
    for (auto id : {kept, gone}) {
        addSettings(id, 1);
        addSetlistEntry(id, "item-" + std::to_string(id));
    }
    auto deletion = deleteSong("s");
    // The song and the version gone still carry the deletion's instant; kept does not. The commit
    // must decide row by row and not trust the uuid list it was given.
    lib.execute("UPDATE scores SET deleted_at = NULL WHERE id = ?", {kept});

    commit(deletion);
    EXPECT_EQ(count("SELECT count(*) AS n FROM score_settings WHERE score_id = ?", {kept}), 1);
    EXPECT_EQ(count("SELECT count(*) AS n FROM setlist_items WHERE score_id = ?", {kept}), 1);
    EXPECT_EQ(count("SELECT count(*) AS n FROM scores WHERE id = ? AND text_raw_chord_pro = 'keep me'", {kept}), 1);
    EXPECT_EQ(count("SELECT count(*) AS n FROM score_settings WHERE score_id = ?", {gone}), 0);
    EXPECT_EQ(count("SELECT count(*) AS n FROM setlist_items WHERE score_id = ?", {gone}), 0);
    // The retry queue gets the uuids that were really finalised, not the two listed in the
    // deletion.
    EXPECT_EQ(retries->removed, (std::vector<std::vector<std::string>>{{"gone"}}));
}

// Follows one file through three stages: named by a live version, by a pending one, and then by
// neither. It may go from disk just in the last stage.
TEST_F(ScoreDeletion, ASharedPdfStaysWhileAnotherRowLiveOrPendingNamesIt) {
    const auto pdf = file("pdfs/shared.pdf");
    auto s1 = lib.addSong({.uuid = "s1"});
    auto s2 = lib.addSong({.uuid = "s2"});
    lib.addVersion(s1, {.uuid = "v1", .type = "pdf", .pdfPath = pdf});
    lib.addVersion(s2, {.uuid = "v2", .type = "pdf", .pdfPath = pdf});

    commit(deleteVersion("v1"));
    EXPECT_TRUE(exists(pdf)) << "the other version is live";
    EXPECT_EQ(count("SELECT count(*) AS n FROM scores WHERE uuid = 'v1' AND pdf_local_path = ?", {pdf}), 1)
        << "a kept file stays named, so bringing the row back still shows it";

    // Brings v1 back by hand for the second round. Now v2 is deleted first and left pending, then
    // v1 is deleted and committed.
    lib.execute("UPDATE scores SET deleted_at = NULL, pdf_local_path = ? WHERE uuid = 'v1'", {pdf});
    // The two deletions get different instants, so committing the one cannot match the rows of the
    // other.
    now = DateTime::fromMillisecondsSinceEpoch(kNowMs + 1'000);
    auto pendingOne = deleteVersion("v2");
    now = DateTime::fromMillisecondsSinceEpoch(kNowMs + 2'000);
    commit(deleteVersion("v1"));
    EXPECT_TRUE(exists(pdf)) << "the other version's deletion may still be undone";

    undo(pendingOne);
    // v1 has been committed, so the sole live version is v2, and it still points to the kept file.
    EXPECT_TRUE(liveScores().at(0).content() == ScoreContent(PdfContent{pdf, std::nullopt}));
    commit(deleteVersion("v2"));
    EXPECT_FALSE(exists(pdf)) << "no row names it any more";
}

TEST_F(ScoreDeletion, AFileOfTwoPendingDeletionsCommittedTogetherIsDeleted) {
    const auto pdf = file("pdfs/shared.pdf");
    auto s1 = lib.addSong({.uuid = "s1"});
    lib.addVersion(s1, {.uuid = "v1", .type = "pdf", .pdfPath = pdf});
    lib.addVersion(s1, {.uuid = "v2", .type = "pdf", .pdfPath = pdf});
    auto first = deleteVersion("v1");
    now = DateTime::fromMillisecondsSinceEpoch(kNowMs + 1'000);
    auto second = deleteVersion("v2");
    // Taken alone, each deletion would keep the file for the sake of the other pending row.
    // Committed in one call, neither row is pending any longer, so nothing holds the file.
    commitAll({first, second});
    EXPECT_FALSE(exists(pdf));
}

TEST_F(ScoreDeletion, LocalAudioStaysWhileAnyLinkOfAnySongHasItsUrl) {
    const auto audio = file("audio/take.mp3");
    auto s1 = lib.addSong({.uuid = "s1"});
    auto s2 = lib.addSong({.uuid = "s2"});
    lib.addVersion(s1, {.uuid = "v1"});
    lib.addVersion(s2, {.uuid = "v2"});
    // Both links store the same path as their url, and that equality is what ties the two songs to
    // one recording.
    lib.addLink(s1, audio, 0, "localAudio");
    lib.addLink(s2, audio, 0, "localAudio");

    // Pending songs keep their link rows until the commit, so s2 still holds the recording while
    // s1 is finalised. Committing s2 removes the last link, and the file goes with it.
    auto pendingTwo = deleteSong("s2");
    now = DateTime::fromMillisecondsSinceEpoch(kNowMs + 1'000);
    commit(deleteSong("s1"));
    EXPECT_TRUE(exists(audio)) << "the pending song still links it";
    commit(pendingTwo);
    EXPECT_FALSE(exists(audio));
}

// The holders of the cover shrink step by step: after s1 is committed, s2 and s3 are live; after
// s3, just the pending s2 is left; after s2, none.
TEST_F(ScoreDeletion, ACoverStaysWhileALiveOrPendingSongHasTheSamePath) {
    const auto cover = file("covers/shared.jpg");
    for (const char* uuid : {"s1", "s2", "s3"}) {
        auto song = lib.addSong({.uuid = uuid, .cover = cover});
        lib.addVersion(song, {.uuid = std::string(uuid) + "-v"});
    }

    commit(deleteSong("s1"));
    EXPECT_TRUE(exists(cover)) << "two live songs";
    auto pendingTwo = deleteSong("s2");
    // Gives s3 an instant of its own, so its commit leaves the pending s2 alone.
    now = DateTime::fromMillisecondsSinceEpoch(kNowMs + 1'000);
    commit(deleteSong("s3"));
    EXPECT_TRUE(exists(cover)) << "one pending song";
    commit(pendingTwo);
    EXPECT_FALSE(exists(cover));
}

TEST_F(ScoreDeletion, DeleteScoreCommitsAtOnceAndTakesTheEmptiedSongAlong) {
    auto a = addRichSong("a");
    // Unlike deleteVersion, this call answers without a PendingDeletion: the delete and the commit
    // happen in one step and there is nothing to undo.
    auto deleteScore = [&](const std::string& uuid) {
        lib.await<std::monostate>([&](auto done) { lib.repo->deleteScore(uuid, done); });
    };

    deleteScore("a-pdf");
    EXPECT_FALSE(exists(a.pdf));
    EXPECT_EQ(count("SELECT count(*) AS n FROM score_settings WHERE score_id = ?", {a.pdfId}), 0);
    EXPECT_EQ(count("SELECT count(*) AS n FROM setlist_items WHERE score_id = ?", {a.pdfId}), 0);
    EXPECT_EQ(count("SELECT count(*) AS n FROM score_settings WHERE score_id = ?", {a.textId}), 1);
    // The cover and the audio belong to the song, so they outlast the PDF version while a-text is
    // still live.
    EXPECT_TRUE(exists(a.cover) && exists(a.audio)) << "the song is still live";
    EXPECT_EQ(count("SELECT count(*) AS n FROM song_tags WHERE song_id = ?", {a.songId}), 1);

    deleteScore("a-text");
    // The same one-microsecond shift as after an explicit commit, which shows that the song was
    // finalised and not just stamped.
    EXPECT_EQ(deletedAt("songs", "a"), dateTimeToSql(DateTime::local(now.instant() + std::chrono::microseconds(1))))
        << "finalised at once";
    EXPECT_FALSE(exists(a.cover));
    EXPECT_FALSE(exists(a.audio));
    EXPECT_EQ(count("SELECT count(*) AS n FROM song_tags WHERE song_id = ?", {a.songId}), 0);
    EXPECT_EQ(count("SELECT count(*) AS n FROM song_media_links WHERE song_id = ?", {a.songId}), 0);
    // Two inner lists, one for each deleteScore call.
    EXPECT_EQ(retries->removed, (std::vector<std::vector<std::string>>{{"a-pdf"}, {"a-text"}}));

    const std::string before = dump();
    // An unknown uuid is answered as a success and leaves the tables as they were.
    deleteScore("missing");
    EXPECT_EQ(dump(), before);
}

TEST_F(ScoreDeletion, FilesOutsideTheOwnedFoldersAreNeverDeleted) {
    test::TempDir elsewhere;
    const auto outside = (elsewhere.path() / "mine.pdf").string();
    std::ofstream(outside) << "x";
    const auto database = file("bramet.pdf");
    const auto wrongKind = file("covers/not-a-pdf.pdf");
    // Starts with the pdfs folder as text but climbs out of it to the same file as database, so a
    // plain prefix comparison would accept it. The survival of database covers this path as well.
    const auto sneaky = appData.path().string() + "/pdfs/../bramet.pdf";
    const std::string paths[] = {outside, database, wrongKind, sneaky, "pdfs/relative.pdf"};

    // Placing the cover here also creates the pdfs folder, so the path with the parent step can
    // really be followed.
    auto song = lib.addSong({.uuid = "s", .cover = file("pdfs/cover-in-pdfs.jpg")});
    int i = 0;
    for (const auto& path : paths) {
        lib.addVersion(song, {.uuid = "v" + std::to_string(i++), .type = "pdf", .pdfPath = path});
    }
    // The commit succeeds even so: a path outside the folder for its kind is left alone and not
    // reported as a cleanup error.
    commit(deleteSong("s"));
    for (const auto& path : {outside, database, wrongKind}) EXPECT_TRUE(exists(path)) << path;
    EXPECT_TRUE(exists(appData.path() / "pdfs/cover-in-pdfs.jpg")) << "a cover is deleted only from the cover folders";
}

TEST_F(ScoreDeletion, ACleanupFailureIsReportedAfterEverythingElseWasDone) {
    struct Case {
        const char* what;
        bool storeFails;
        bool pdfUnreachable;
    };
    // Each round breaks one thing, the queue or the first version's PDF path, so exactly one error
    // is expected in the exception.
    const Case cases[] = {{"retry queue fails", true, false}, {"one file cannot be deleted", false, true}};
    int round = 0;
    for (const auto& c : cases) {
        const std::string name = "s" + std::to_string(round++);
        retries->fail = c.storeFails;
        // A path through a link that loops cannot even be inspected.
        std::string broken = (appData.path() / "pdfs" / (name + "-loop") / "a.pdf").string();
        fs::create_directories(appData.path() / "pdfs");
        // The link points to itself, so resolving a path below it fails with an error and not with
        // "not found". That makes it a real cleanup failure and not a file that is already gone.
        fs::create_symlink(appData.path() / "pdfs" / (name + "-loop"), appData.path() / "pdfs" / (name + "-loop"));
        const auto cover = file("covers/" + name + ".jpg");
        const auto pdf = file("pdfs/" + name + ".pdf");
        auto song = lib.addSong({.uuid = name, .cover = cover});
        // In the first round both versions name the good PDF. In the second this one names the
        // unreachable path, and the other version still has a file that must be deleted after the
        // failure.
        auto v1 =
            lib.addVersion(song, {.uuid = name + "-a", .type = "pdf", .pdfPath = c.pdfUnreachable ? broken : pdf});
        lib.addVersion(song, {.uuid = name + "-b", .type = "pdf", .pdfPath = pdf, .createdMs = 2'000});
        addSettings(v1, 3);

        auto deletion = deleteSong(name);
        try {
            commit(deletion);
            // Reached just when the commit returned normally, so a swallowed failure also fails
            // the test.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const LocalDataCleanupException& e) {
            EXPECT_EQ(e.operation(), "delete score") << c.what;
            EXPECT_EQ(e.errors().size(), 1u) << c.what;
        }
        EXPECT_FALSE(exists(pdf)) << c.what;
        EXPECT_FALSE(exists(cover)) << c.what;
        // The exception concerns files and the queue; the rows were already finalised and are not
        // rolled back because of it.
        EXPECT_EQ(count("SELECT count(*) AS n FROM score_settings WHERE score_id = ?", {v1}), 0)
            << c.what << ": the database part stays committed";
    }
}

TEST_F(ScoreDeletion, ManySongsKeepTheGivenOrderAcrossSlices) {
    constexpr int kSongs = 1'203;
    std::vector<std::string> order;
    lib.db
        ->run([&](DatabaseSession& s) {
            // One transaction around all the inserts spares SQLite a separate commit for each
            // statement.
            s.transaction([&] {
                for (int i = 0; i < kSongs; ++i) {
                    const std::string uuid = fmt::format("song-{:04}", i);
                    s.execute("INSERT INTO songs (uuid, title, created_at, updated_at) VALUES (?, 't', ?, ?)",
                              {uuid, stamp(0), stamp(0)});
                    const auto songId = s.lastInsertRowId();
                    if (i % 7 != 0) {  // every seventh song has no live version
                        s.execute(
                            "INSERT INTO scores (uuid, song_id, content_type, created_at, updated_at, "
                            "search_text) VALUES (?, ?, 'text', ?, ?, 'x')",
                            {uuid + "-v", songId, stamp(0), stamp(0)});
                    }
                    s.execute(
                        "INSERT INTO song_media_links (song_id, kind, url, created_at) VALUES (?, 'youtube', "
                        "'https://y', ?)",
                        {songId, stamp(0)});
                }
            });
        })
        .get();
    // Just the song row is stamped. Its version song-0005-v stays live and its link stays in
    // place, which explains the single leftovers counted at the end.
    lib.execute("UPDATE songs SET deleted_at = ? WHERE uuid = 'song-0005'", {stamp(0)});
    for (int i = 0; i < kSongs; ++i) order.push_back(fmt::format("song-{:04}", i));
    // A fixed seed, so that a failure can be repeated with the same order.
    std::mt19937 shuffle(7);
    std::shuffle(order.begin(), order.end(), shuffle);
    // An unknown uuid in the middle must drop out without moving its neighbours.
    order.insert(order.begin() + 600, "missing");
    order.push_back(order.front());  // a repeat gives no second entry

    const std::string before = dump();
    auto deletions = deleteSongs(order);

    std::vector<std::string> expected;
    // Stops one short of the end to pass over the repeated uuid added last. The unknown song and
    // the one already deleted give no entry either.
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        if (order[i] != "missing" && order[i] != "song-0005") expected.push_back(order[i]);
    }
    std::vector<std::string> got;
    for (const auto& d : deletions) {
        got.push_back(d.songUuid.value_or("?"));
        EXPECT_EQ(d.deletedAt, now);
        // Takes the number behind "song-", so "song-0014" gives 14. That is a multiple of 7, and
        // its deletion must therefore list no versions.
        const int index = std::stoi(d.songUuid->substr(5));
        EXPECT_EQ(d.scoreUuids,
                  index % 7 == 0 ? std::vector<std::string>{} : std::vector<std::string>{*d.songUuid + "-v"})
            << *d.songUuid;
    }
    EXPECT_EQ(got, expected);
    // All songs but song-0005, which keeps its earlier stamp.
    EXPECT_EQ(count("SELECT count(*) AS n FROM songs WHERE deleted_at = ?", {dateTimeToSql(now)}), kSongs - 1);

    undoAll(deletions);
    EXPECT_EQ(dump(), before);

    // The second deletion of the same songs gets a new instant, distinct from the one that was
    // undone.
    now = DateTime::fromMillisecondsSinceEpoch(kNowMs + 1'000);
    deletions = deleteSongs(order);
    commitAll(deletions);
    EXPECT_EQ(count("SELECT count(*) AS n FROM song_media_links"), 1) << "only the song deleted earlier keeps its link";
    EXPECT_EQ(count("SELECT count(*) AS n FROM scores WHERE search_text IS NOT NULL"), 1)
        << "only the live version of the song deleted earlier";
    ASSERT_EQ(retries->removed.size(), 1u);
    // Of the 1'203 songs, (1'203 + 6) / 7 = 172 have no version, and song-0005 was not deleted by
    // this call. That leaves 1'203 - 172 - 1 = 1'030 uuids, all in one queue call despite the size
    // of the list.
    EXPECT_EQ(retries->removed[0].size(), static_cast<std::size_t>(kSongs - (kSongs + 6) / 7 - 1));
}

TEST_F(ScoreDeletion, AbandonedDeletionsAreFinishedWhateverTheirInstant) {
    auto a = addRichSong("a");
    auto b = addRichSong("b");
    // An earlier run stamped these and stopped before committing.
    lib.execute("UPDATE songs SET deleted_at = ? WHERE id = ?", {stamp(kNowMs - kDayMs), a.songId});
    lib.execute("UPDATE scores SET deleted_at = ? WHERE song_id = ?", {stamp(kNowMs - kDayMs), a.songId});
    // Just one version of b is stamped, two days back, so the pass has to finish a lone version
    // while its song and b-pdf stay live.
    lib.execute("UPDATE scores SET deleted_at = ? WHERE id = ?", {stamp(kNowMs - 2 * kDayMs), b.textId});
    // Tombstones with no links, settings or setlist entries left still name files.
    const auto quietPdf = file("pdfs/quiet.pdf");
    const auto quietCover = file("covers/quiet.jpg");
    auto quiet = lib.addSong({.uuid = "quiet", .cover = quietCover, .deleted = true});
    // The spec's default makes these tombstones date from one second after the epoch. With no
    // dependent rows left, the file paths are the sole sign that work remains.
    lib.addVersion(quiet, {.uuid = "quiet-v", .type = "pdf", .pdfPath = quietPdf, .deleted = true});

    commitAbandoned();

    for (const auto& path : {a.cover, a.pdf, a.audio}) EXPECT_FALSE(exists(path)) << path;
    EXPECT_EQ(count("SELECT count(*) AS n FROM song_tags WHERE song_id = ?", {a.songId}), 0);
    EXPECT_EQ(
        count("SELECT count(*) AS n FROM score_settings WHERE score_id IN (?, ?, ?)", {a.textId, a.pdfId, b.textId}),
        0);
    EXPECT_EQ(count("SELECT count(*) AS n FROM score_settings WHERE score_id = ?", {b.pdfId}), 1) << "live";
    EXPECT_EQ(count("SELECT count(*) AS n FROM song_tags WHERE song_id = ?", {b.songId}), 1) << "live song";
    EXPECT_FALSE(exists(quietPdf));
    EXPECT_FALSE(exists(quietCover));
    // Once the files are gone the rows stop naming them, so a later pass has nothing left to do
    // for them.
    EXPECT_EQ(count("SELECT count(*) AS n FROM scores WHERE uuid = 'quiet-v' AND pdf_local_path IS NULL"), 1);
    EXPECT_EQ(count("SELECT count(*) AS n FROM songs WHERE uuid = 'quiet' AND cover_art_path IS NULL"), 1);
    // The stamp was written as kNowMs - kDayMs, or 1'749'913'600'000 ms, and gains one
    // microsecond. The pass does not put the current time there, so the age of the tombstone is
    // kept for the purge.
    EXPECT_EQ(deletedAt("songs", "a"), dateTimeToSql(DateTime::utc(test::utcTime(kNowMs - kDayMs).instant() +
                                                                    std::chrono::microseconds(1))))
        << "the instant stays, one microsecond on";
}

TEST_F(ScoreDeletion, StartUpFinishesAbandonedDeletionsBeforePurgingAndEmptyingTexts) {
    struct Case {
        const char* what;
        bool storeFails;
        std::vector<std::string> expectedLog;
    };
    // The second case expects the same purge and emptying as the first, preceded by the failure: a
    // start must carry on with the later steps when the commit reports an error.
    const Case cases[] = {
        {"clean run", false, {"Purged 1 expired tombstones", "Emptied 1 tombstone texts"}},
        {"commit fails",
         true,
         {"Abandoned deletions cleanup failed: LocalDataCleanupException(delete score, 1 failure(s))",
          "Purged 1 expired tombstones", "Emptied 1 tombstone texts"}},
    };
    for (const auto& c : cases) {
        // A fresh library for each case, so the counts in the log start from the same rows.
        ScoreLibrary library{options()};
        retries->fail = c.storeFails;
        auto insertSong = [&](const std::string& uuid, std::optional<std::int64_t> deletedMs) {
            return library.insert(
                "INSERT INTO songs (uuid, title, created_at, updated_at, deleted_at) VALUES (?, 't', "
                "?, ?, ?)",
                {uuid, stamp(0), stamp(0), deletedMs ? SqlValue(stamp(*deletedMs)) : SqlNull{}});
        };
        auto insertVersion = [&](std::int64_t songId, const std::string& uuid, std::int64_t deletedMs) {
            return library.insert(
                "INSERT INTO scores (uuid, song_id, content_type, created_at, updated_at, "
                "deleted_at, text_raw_chord_pro) VALUES (?, ?, 'text', ?, ?, ?, 'la')",
                {uuid, songId, stamp(0), stamp(0), stamp(deletedMs)});
        };
        // Abandoned by an earlier run: the song keeps its link, the version its settings.
        auto abandoned = insertSong("abandoned", kNowMs - kDayMs);
        auto abandonedVersion = insertVersion(abandoned, "abandoned-v", kNowMs - kDayMs);
        library.execute("INSERT INTO score_settings (score_id, capo, updated_at) VALUES (?, 1, ?)",
                        {abandonedVersion, stamp(0)});
        library.execute("INSERT INTO song_media_links (song_id, kind, url, created_at) VALUES (?, 'youtube', 'u', ?)",
                        {abandoned, stamp(0)});
        // Expired long ago, and a recent tombstone whose text is only emptied.
        auto live = insertSong("live", std::nullopt);
        // 100 days old, so it counts as expired under the default retention and gives the one
        // purged tombstone. The next version is a day old and is kept as a row, with its text
        // emptied.
        insertVersion(live, "expired-v", kNowMs - 100 * kDayMs);
        insertVersion(live, "recent-v", kNowMs - kDayMs);

        test::LogCapture log;
        bool finished = false;
        runLibraryStartupMaintenance(
            *library.repo,
            TombstonePurgeService(*library.db, TombstonePurgeService::kDefaultRetention, [this] { return now; }),
            [&] { finished = true; });
        ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return finished; })) << c.what;

        // The commit ran first: its version was already empty when the texts
        // were emptied, so only the recent tombstone is counted there.
        EXPECT_EQ(log.linesTagged("Database"), c.expectedLog) << c.what;
        // Holds in the failing case as well, because the rows are finalised even when the retry
        // queue throws.
        EXPECT_EQ(library.rows("SELECT count(*) AS n FROM song_media_links").front().readInt("n"), 0) << c.what;
        EXPECT_EQ(library.rows("SELECT count(*) AS n FROM scores WHERE uuid = 'expired-v'").front().readInt("n"), 0)
            << c.what;
        EXPECT_EQ(
            library.rows("SELECT count(*) AS n FROM scores WHERE text_raw_chord_pro IS NOT NULL").front().readInt("n"),
            0)
            << c.what;
    }
}

// "From PDF" copies the file before the editor saves, and an audio file is
// copied when it is picked for a link; a crash (or a way out that did not
// give the copy back) left "Score (2).pdf", "Score (3).pdf" … or an unlinked
// recording for ever. A start removes copies no row names once they are a
// day old.
TEST_F(ScoreDeletion, AStartRemovesCopiesNoRowNamesOnceTheyAreOldEnough) {
    // Sets the modification time relative to kNowMs, the time the repository's clock reports, so
    // the ages do not depend on when the test runs. The conversion is needed because file times
    // use a clock with its own epoch.
    auto aged = [&](const std::string& relative, std::int64_t ageMs) {
        const auto path = file(relative);
        const auto when = std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point(
            std::chrono::milliseconds(kNowMs - ageMs)));
        fs::last_write_time(path, when);
        return path;
    };
    const auto orphan = aged("pdfs/Score (2).pdf", 2 * kDayMs);
    const auto young = aged("pdfs/Score (3).pdf", 60'000);  // an editor may hold it now
    const auto live = aged("pdfs/live.pdf", 2 * kDayMs);
    const auto pending = aged("pdfs/pending.pdf", 2 * kDayMs);
    const auto moved = aged("pdfs/moved.pdf", 2 * kDayMs);
    const auto cover = aged("covers/unnamed.jpg", 2 * kDayMs);  // not a copy a draft makes: not this sweep's
    const auto audioOrphan = aged("audio/take.mp3", 2 * kDayMs);
    const auto audioYoung = aged("audio/just-picked.mp3", 60'000);
    const auto audioLinked = aged("audio/linked.mp3", 2 * kDayMs);
    const auto audioMoved = aged("audio/moved.m4a", 2 * kDayMs);
    auto song = lib.addSong({.uuid = "s"});
    lib.addVersion(song, {.uuid = "live", .type = "pdf", .pdfPath = live});
    lib.addVersion(song, {.uuid = "pending", .type = "pdf", .pdfPath = pending});
    // A library moved from another folder still names its copies by the old paths.
    lib.addVersion(song, {.uuid = "moved", .type = "pdf", .pdfPath = "/old/home/bramet/pdfs/moved.pdf"});
    lib.addLink(song, audioLinked, 0, "localAudio");
    // The stored path and the file on disk share just the folder and file name, audio/moved.m4a,
    // and that has to be enough to keep the copy.
    lib.addLink(song, "/old/home/bramet/audio/moved.m4a", 1, "localAudio");
    (void)deleteVersion("pending");

    // With a limit of 24 hours, files two days old are candidates and those one minute old are
    // not. Of the candidates, the pending version still names its PDF, because its deletion may
    // yet be undone.
    const int removed =
        lib.await<int>([&](auto done) { lib.repo->removeUnnamedCopies(std::chrono::hours(24), done); });

    // The unnamed PDF and the unnamed recording; the old cover is unnamed too but is not counted.
    EXPECT_EQ(removed, 2);
    EXPECT_FALSE(exists(orphan));
    EXPECT_FALSE(exists(audioOrphan));
    for (const auto& kept : {young, live, pending, moved, cover, audioYoung, audioLinked, audioMoved}) {
        EXPECT_TRUE(exists(kept)) << kept;
    }
}

// The repository the app builds with the database alone: deleted songs, a
// deletion the app stopped before committing, then the start-up pass and the
// purge. Afterwards every file in the app's folders is named by a row, and
// every file a live row names is still there.
TEST_F(ScoreDeletion, NoFileOfADeletedSongOutlivesItsRows) {
    // Set before the repository is built, since this one gets no file cleanup of its own and has
    // to find the folders through the app-data setting.
    setAppDataDirectoryOverride(appData.path());
    struct Reset {
        // Runs on every way out of the test, including a failed ASSERT, so the override cannot
        // leak into later tests.
        ~Reset() { setAppDataDirectoryOverride(std::nullopt); }
    } reset;
    ScoreLibrary library{SqliteScoreRepository::Options{.clock = [this] { return now; }}};
    auto await = [&](auto call) { library.await<std::monostate>(call); };

    // Named by a1 and b1. Committing a leaves it for b, and the start-up pass has to remove it
    // when it finishes b.
    const auto shared = file("pdfs/shared.pdf");
    auto a = library.addSong({.uuid = "a", .cover = file("covers/a.jpg")});
    library.addVersion(a, {.uuid = "a1", .type = "pdf", .pdfPath = shared});
    library.addVersion(a, {.uuid = "a2", .type = "pdf", .pdfPath = file("pdfs/a2.pdf")});
    auto b = library.addSong({.uuid = "b", .cover = file("cover_art/b.jpg")});
    library.addVersion(b, {.uuid = "b1", .type = "pdf", .pdfPath = shared});
    auto c = library.addSong({.uuid = "c", .cover = file("covers/c.jpg")});
    library.addVersion(c, {.uuid = "c1", .type = "pdf", .pdfPath = file("pdfs/c1.pdf")});
    auto live = library.addSong({.uuid = "live", .cover = file("covers/live.jpg")});
    library.addVersion(live, {.uuid = "live1", .type = "pdf", .pdfPath = file("pdfs/live1.pdf")});

    auto deletionA = library.await<PendingDeletion>([&](auto done) { library.repo->deleteSong("a", done); });
    await([&](auto done) { library.repo->commitDeletion(deletionA, done); });
    now = DateTime::fromMillisecondsSinceEpoch(kNowMs + 1'000);
    (void)library.await<PendingDeletion>([&](auto done) { library.repo->deleteSong("b", done); });
    now = DateTime::fromMillisecondsSinceEpoch(kNowMs + 2'000);
    (void)library.await<PendingDeletion>([&](auto done) { library.repo->deleteSong("c", done); });
    // The app stops here; b and c were never committed.

    SqliteScoreRepository nextStart(*library.db, {});
    bool finished = false;
    // 100 days after the deletions, so the purge treats their tombstones as expired and removes
    // rows that had named files.
    const DateTime later = DateTime::fromMillisecondsSinceEpoch(kNowMs + 100 * kDayMs);
    runLibraryStartupMaintenance(nextStart,
                                 TombstonePurgeService(*library.db, TombstonePurgeService::kDefaultRetention,
                                                       [later] { return later; }),
                                 [&] { finished = true; });
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return finished; }));

    std::set<std::string> named;
    for (const auto& row : library.rows("SELECT pdf_local_path AS p FROM scores UNION ALL "
                                        "SELECT cover_art_path FROM songs")) {
        // A NULL path holds no string and is skipped, so rows whose files were already removed add
        // nothing to the set.
        if (const auto* path = std::get_if<std::string>(&row.at("p"))) named.insert(*path);
    }
    // Walks the disk to catch files without a row; the loop after it goes the other way and
    // catches live rows without a file.
    for (const auto& entry : fs::recursive_directory_iterator(appData.path())) {
        if (entry.is_regular_file()) EXPECT_TRUE(named.contains(entry.path().string())) << entry.path();
    }
    for (const auto& row : library.rows("SELECT s.pdf_local_path AS p FROM scores s WHERE s.deleted_at IS NULL "
                                        "UNION ALL SELECT cover_art_path FROM songs WHERE deleted_at IS NULL")) {
        EXPECT_TRUE(exists(row.readText("p"))) << row.readText("p");
    }
    // Pins the exact result: of all the files created, just the live song's cover and PDF are
    // still named, so no leftover row of a, b or c names one.
    EXPECT_EQ(named, (std::set<std::string>{(appData.path() / "covers/live.jpg").string(),
                                            (appData.path() / "pdfs/live1.pdf").string()}));
}

}  // namespace
}  // namespace bramet
