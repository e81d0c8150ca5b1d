/*
 * Runs batches of ChordPro texts and whole picked folders through the importer against a real
 * library database and checks what was counted, reported and stored. The fixture opens a fresh
 * library, and its helpers send work to the database's worker and wait for the answer, so a test
 * can store songs, import and read back in plain order. Library keys are read just before an
 * import or preview, which is how songs stored earlier count as known. Rollback tests compare row
 * counts before and after, and the last test compares full table dumps of two libraries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>

#include "core/data/database_test_support.hpp"
#include "features/import/data/chordpro_batch_import.hpp"
#include "features/import/domain/import_texts.hpp"
#include "features/songs/data/score_reads.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/songs/data/sqlite_tag_repository.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"

namespace bramet {
namespace {

// The tables whose row counts must not move when an import fails or is stopped. A change in a
// table that is not named here passes those tests unnoticed.
const char* const kTables[] = {"songs", "scores", "tags", "song_tags", "score_settings", "setlists", "setlist_items"};

class BatchImportTest : public ::testing::Test {
protected:
    void SetUp() override { db = library.openMain(); }

    // A fixed time, so that the stamps taken from the clock are the same on every run.
    DateTime now() const { return dateTimeFromSql("2026-01-02T10:00:00.000Z"); }
    // The returned function holds the fixture's pointer, so it must not be kept beyond the test.
    std::function<DateTime()> clock() const {
        return [this] { return now(); };
    }

    // Waits for the result, so the lambdas may capture the test's locals by reference. An
    // exception thrown in the job comes out of get() in the calling thread, which the test with
    // the failing file relies on.
    template <typename F>
    auto onWorker(F&& fn) {
        return db->run(std::forward<F>(fn)).get();
    }

    // One count per table in the order of kTables, so two results can be compared as they are.
    std::vector<std::int64_t> rowCounts() {
        std::vector<std::int64_t> out;
        for (const char* t : kTables) out.push_back(test::count(*db, std::string("SELECT COUNT(*) FROM ") + t));
        return out;
    }

    // Puts a score in the library through the repository and not through an import, so a test can
    // start with a song that is already known.
    void store(const std::string& title, const std::string& text, std::optional<std::string> artist = std::nullopt) {
        auto score = Score::create(TextContent{text}, title, {.artist = std::move(artist)});
        onWorker([&](DatabaseSession& s) { SqliteScoreRepository::saveIn(s, score, clock()); });
    }

    // The text is handed over by a function, as the importer asks for it when it gets to the item.
    // No text (nullopt) stands for a file that could not be read.
    static ImportItem item(std::string path, std::optional<std::string> text) {
        return {path, [text] { return text; }, {}, std::nullopt};
    }

    // Keys and import share one job on the worker: whatever store() or an earlier run has written
    // is in the keys, and nothing else gets in between.
    ChordProBatchResult run(const std::vector<ImportItem>& items, BatchHooks hooks = {},
                            PreferredAccidentals accidentals = PreferredAccidentals::automatic) {
        return onWorker([&](DatabaseSession& s) {
            auto keys = readLibraryKeys(s);
            return importItems(s, items, keys, accidentals, hooks, clock());
        });
    }

    // Takes just the paths in `selected`, which must be spelled as in the folder's own list.
    ChordProBatchResult runFolder(const PickedFolder& folder, std::set<std::string> selected,
                                  std::set<std::string> earlier = {}, BatchHooks hooks = {}) {
        return onWorker([&](DatabaseSession& s) {
            auto keys = readLibraryKeys(s);
            // The request wants the earlier paths before the selected ones, the other way round
            // from this method's parameters. Both are sets of strings, so a swap could compile and
            // import the wrong files.
            FolderRunRequest request{folder.files, std::move(earlier), std::move(selected)};
            return importFolderFiles(s, request, keys, hooks, clock());
        });
    }

    std::vector<Score> versions() {
        return onWorker([](DatabaseSession& s) { return score_reads::readLiveVersions(s); });
    }
    // Points into the vector passed in, so keep that vector alive and don't call this with a
    // temporary. Null when no version has the label.
    const Score* byLabel(const std::vector<Score>& all, const std::string& label) {
        for (const auto& v : all) {
            if (v.versionLabel() == label) return &v;
        }
        return nullptr;
    }

    // Declared before db, because members are destroyed in reverse order: the database goes first,
    // then the library file under it.
    test::LibraryFile library;
    std::unique_ptr<AppDatabase> db;
};

TEST_F(BatchImportTest, CountsEveryKindOfItemAndReportsOutcomes) {
    store("Known", "[C]known text");
    std::vector<std::pair<std::string, FolderFileOutcome>> outcomes;
    std::vector<std::pair<int, int>> progress;
    // The started calls are dropped, which leaves one closing outcome for each of the five items.
    BatchHooks hooks{.progress = [&](int d, int t) { progress.emplace_back(d, t); },
                     .onItem = [&](const std::string& p, FolderFileOutcome o) {
                         if (o != FolderFileOutcome::started) outcomes.emplace_back(p, o);
                     }};
    // Two items import and three are skipped, each for its own reason: a kind that is not
    // supported, a text that can't be read, and a song the library has. known.cho counts as a
    // duplicate although its title is in capitals with a space at the end and it names an artist
    // where the stored song has none.
    auto result = run({item("a.cho", "{title: A}\n[C]la"), item("notes.txt", "x"), item("gone.pro", std::nullopt),
                       item("known.cho", "{title: KNOWN }\n{artist: Other}\n[C]known text"),
                       item("b.crd", "{title: B}\n{capo: 3}\nlo")},
                      hooks);
    EXPECT_EQ(result.total, 5);
    EXPECT_EQ(result.imported(), 2);
    EXPECT_EQ(result.skippedUnsupported, 1);
    EXPECT_EQ(result.skippedUnreadable, 1);
    EXPECT_EQ(result.skippedDuplicates, 1);
    // The hook reports notes.txt as unreadable, though the result counts it under
    // skippedUnsupported.
    EXPECT_EQ(outcomes, (std::vector<std::pair<std::string, FolderFileOutcome>>{
                            {"a.cho", FolderFileOutcome::imported},
                            {"notes.txt", FolderFileOutcome::unreadable},
                            {"gone.pro", FolderFileOutcome::unreadable},
                            {"known.cho", FolderFileOutcome::duplicate},
                            {"b.crd", FolderFileOutcome::imported}}));
    // Progress opens with 0 of 5 and closes with 5 of 5, so skipped items are counted as done too.
    EXPECT_EQ(progress.front(), std::make_pair(0, 5));
    EXPECT_EQ(progress.back(), std::make_pair(5, 5));
    // Index 1 is b.crd, the fifth item: skipped items take no place in importedUuids. The settings
    // refer to the row id of the score, so the uuid has to be found through a join.
    EXPECT_EQ(test::count(*db, "SELECT capo FROM score_settings JOIN scores ON scores.id = score_settings.score_id "
                               "WHERE scores.uuid = ?",
                          {result.importedUuids[1]}),
              3);
    // a.cho sets no capo and gets no settings row.
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM score_settings"), 1);
}

// One file of three songs, as other tools export a songbook: each part is a
// song of its own, by its own header, in a plain import and a folder import.
const char* const kSongbookFile =
    "# Exported songbook\n"
    "{title: Sunrise}\n{artist: Dawn Band}\n[G]Morning [D]light\n"
    "{new_song}\n"
    "{t: Sunset}\n{st: Dusk}\n{capo: 2}\n[Am]Evening [F]glow\n"
    "{ns}\n"
    "{title: Midnight}\n[C]Stars\n";

// The parameter picks the way in: true for a folder import, false for a plain one. Both must give
// the same songs.
class SongbookFileImportTest : public BatchImportTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SongbookFileImportTest, GivesOneSongPerPart) {
    const bool folder = GetParam();
    std::vector<std::pair<std::string, FolderFileOutcome>> outcomes;
    BatchHooks hooks{.onItem = [&](const std::string& p, FolderFileOutcome o) {
        if (o != FolderFileOutcome::started) outcomes.emplace_back(p, o);
    }};
    // Both branches get the same text under the same path, so a difference in the outcome can come
    // just from the way in.
    const auto result = folder ? runFolder(PickedFolder{"F", {{"book.cho", kSongbookFile}}}, {"book.cho"}, {}, hooks)
                               : run({item("book.cho", kSongbookFile)}, hooks);
    EXPECT_EQ(result.imported(), 3);
    EXPECT_EQ(result.skippedDuplicates, 0);
    EXPECT_EQ(ImportTexts("en").batchSummary(result), "3 songs imported");
    // The hook is called with a closing outcome per song, so book.cho turns up three times.
    EXPECT_EQ(outcomes.size(), 3u);
    std::map<std::string, Score> byTitle;
    // emplace keeps the first entry of a title. Two songs with one title would leave fewer than
    // three entries and fail the size check.
    for (auto& v : versions()) byTitle.emplace(v.title(), v);
    ASSERT_EQ(byTitle.size(), 3u);
    // Stops the test here when a title is missing, as the at() calls below would throw.
    ASSERT_TRUE(byTitle.contains("Sunrise") && byTitle.contains("Sunset") && byTitle.contains("Midnight"));
    EXPECT_EQ(byTitle.at("Sunrise").knownArtist(), std::optional<std::string>("Dawn Band"));
    // With no artist line, the subtitle serves as the artist. Midnight has neither, and getting
    // none shows that nothing carries over from the parts before it.
    EXPECT_EQ(byTitle.at("Sunset").knownArtist(), std::optional<std::string>("Dusk"));
    EXPECT_EQ(byTitle.at("Midnight").knownArtist(), std::nullopt);
    const std::map<std::string, std::string> lyric{{"Sunrise", "Morning"}, {"Sunset", "Evening"}, {"Midnight", "Stars"}};
    for (const auto& [title, v] : byTitle) {
        // The stored text must be the song's own part, with its lyric and without either spelling
        // of the separator line.
        const std::string& text = std::get<TextContent>(v.content()).rawChordPro;
        EXPECT_EQ(text.find("{ns}"), std::string::npos) << title;
        EXPECT_EQ(text.find("new_song"), std::string::npos) << title;
        EXPECT_NE(text.find(lyric.at(title)), std::string::npos) << title;
    }
    // The capo of the second song is its own.
    EXPECT_EQ(test::count(*db, "SELECT capo FROM score_settings JOIN scores ON scores.id = "
                               "score_settings.score_id WHERE scores.uuid = ?",
                          {byTitle.at("Sunset").uuid()}),
              2);
    // The other two parts must not have picked up the capo.
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM score_settings"), 1);
}

// Runs the test twice, with false and with true.
INSTANTIATE_TEST_SUITE_P(FilesAndFolders, SongbookFileImportTest, ::testing::Bool());

// An import is all or nothing. The capos would add settings rows as well, and the song stored
// first makes sure that the counts compared are not all zero.
TEST_F(BatchImportTest, AFaultAtTheThirdOfFiveFilesStoresNothing) {
    store("Existing", "text");
    const auto before = rowCounts();
    std::vector<ImportItem> items;
    for (int i = 0; i < 5; ++i) {
        // `i` is captured by value, since the function is called after the loop has ended.
        items.push_back({"s" + std::to_string(i) + ".cho",
                         [i]() -> std::optional<std::string> {
                             if (i == 2) throw std::runtime_error("disk gone");
                             return "{title: S" + std::to_string(i) + "}\n{capo: 2}\nla";
                         },
                         {},
                         std::nullopt});
    }
    // The reader's own exception has to reach the caller from the worker, not be turned into a
    // skipped file.
    EXPECT_THROW(run(items), std::runtime_error);
    EXPECT_EQ(rowCounts(), before);
}

TEST_F(BatchImportTest, AStopMidRunLeavesEveryTableUnchanged) {
    const auto before = rowCounts();
    int asked = 0;
    // Answers no to the first two questions and yes from the third on, so the stop comes when the
    // run is already under way.
    BatchHooks hooks{.isCancelled = [&] { return ++asked > 2; }};
    PickedFolder folder{"F", {{"Rock/a.cho", "{title: A}\nla"}, {"Rock/b.cho", "{title: B}\nla"},
                              {"Jazz/c.cho", "{title: C}\nla"}, {"Set.lst", "Set\nA\nB"}}};
    auto result = runFolder(folder, {"Rock/a.cho", "Rock/b.cho", "Jazz/c.cho", "Set.lst"}, {}, hooks);
    EXPECT_TRUE(result.cancelled);
    // Four paths are selected, but the total counts the three songs and not the setlist.
    EXPECT_EQ(result.total, 3);
    EXPECT_EQ(result.imported(), 0);
    // The folders would have become tags and Set.lst a setlist, so this covers more than the
    // songs.
    EXPECT_EQ(rowCounts(), before);
}

TEST_F(BatchImportTest, SameTitleAndArtistBecomeVersionsLabelledByFolder) {
    // The third text differs from the first in the case of title and artist, a blank line and an
    // empty chord, and still counts as the same version. The second has other words under the same
    // title and artist, which makes it a new version.
    PickedFolder folder{"F",
                        {{"Live/Song.cho", "{title: Song}\n{artist: Band}\n[C]live words"},
                         {"Studio/Song.cho", "{title: Song}\n{artist: Band}\n[C]studio words"},
                         {"Again/Song.cho", "{title: song}\n{artist: BAND}\n\n[C]live []words\n"}}};
    std::vector<std::pair<std::string, FolderFileOutcome>> outcomes;
    BatchHooks hooks{.onItem = [&](const std::string& p, FolderFileOutcome o) {
        if (o != FolderFileOutcome::started) outcomes.emplace_back(p, o);
    }};
    auto result = runFolder(folder, {"Live/Song.cho", "Studio/Song.cho", "Again/Song.cho"}, {}, hooks);
    // The three files add up as one new song, one further version of it and one repeat.
    EXPECT_EQ(result.imported(), 2);
    EXPECT_EQ(result.skippedDuplicates, 1);
    // One song the library gained, with a second version; the third file
    // repeats one of this folder, it was not in the library before.
    EXPECT_EQ(result.songsAdded(), 1);
    EXPECT_EQ(result.versionsAdded, 1);
    EXPECT_EQ(result.repeatedInImport, 1);
    EXPECT_EQ(result.alreadyInLibrary(), 0);
    // A copy of a file from the same folder is reported as repeated, and a song known from the
    // library as duplicate.
    EXPECT_EQ(std::count_if(outcomes.begin(), outcomes.end(),
                            [](const auto& o) { return o.second == FolderFileOutcome::repeated; }),
              1);
    EXPECT_EQ(std::count_if(outcomes.begin(), outcomes.end(),
                            [](const auto& o) { return o.second == FolderFileOutcome::importedVersion; }),
              1);
    const auto all = versions();
    ASSERT_EQ(all.size(), 2u);
    // Both versions hang on one song.
    EXPECT_EQ(all[0].songUuid(), all[1].songUuid());
    // The label is the folder of the copy that was kept: Live, which comes first in the folder's
    // list, though Again would sort before it.
    ASSERT_TRUE(byLabel(all, "Live"));
    ASSERT_TRUE(byLabel(all, "Studio"));
    // The duplicate's folder still labels the song.
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM song_tags"), 3);
}

TEST_F(BatchImportTest, FoldersBecomeTagsExceptArtistFolders) {
    // Differs from the folder name Rock in case and by a space at the end, and must be used again
    // instead of getting a twin.
    onWorker([](DatabaseSession& s) { SqliteTagRepository::saveIn(s, Tag{"t-rock", "rock ", 4}); });
    // A folder is taken for an artist's when the songs in it are by the artist it is named after.
    // Band is one, and so is AC_DC, where the underscore stands for the slash of AC/DC. Mixed
    // holds one song by Mixed and one by Other, so it stays a tag.
    PickedFolder folder{"F",
                        {{"Rock/Band/one.cho", "{title: One}\n{artist: Band}\nla"},
                         {"Rock/Band/two.cho", "{title: Two}\n{artist: Band}\nlo"},
                         {"Rock/AC_DC/three.cho", "{title: Three}\n{artist: AC/DC}\nli"},
                         {"Jazz/Mixed/four.cho", "{title: Four}\n{artist: Mixed}\nlu"},
                         {"Jazz/Mixed/five.cho", "{title: Five}\n{artist: Other}\nle"}}};
    auto result = runFolder(folder, {"Rock/Band/one.cho", "Rock/Band/two.cho", "Rock/AC_DC/three.cho",
                                     "Jazz/Mixed/four.cho", "Jazz/Mixed/five.cho"});
    EXPECT_EQ(result.imported(), 5);
    auto tags = onWorker([](DatabaseSession& s) { return SqliteTagRepository::readLiveTags(s); });
    std::map<std::string, int> colours;
    for (const auto& t : tags) colours[t.name] = t.colorIndex;
    // The stored tag keeps its name and colour 4, and just Jazz and Mixed are added, with colours
    // 1 and 2.
    EXPECT_EQ(colours, (std::map<std::string, int>{{"rock ", 4}, {"Jazz", 1}, {"Mixed", 2}}));
    for (const auto& v : versions()) {
        // Four and Five lie in Jazz/Mixed and get both tags. The others get the rock tag alone.
        const bool jazz = v.title() == "Four" || v.title() == "Five";
        EXPECT_EQ(v.tagIds().size(), jazz ? 2u : 1u) << v.title();
    }
}

TEST_F(BatchImportTest, SetlistsMatchSongsAndRecogniseThemselves) {
    store("Old Song", "old", std::string("Someone"));
    // The first line of a .lst file is the setlist's name, the others are its songs. Of the three
    // here, one matches by title and artist, one by title alone although the stored song has an
    // artist, and one matches nothing.
    PickedFolder folder{"F",
                        {{"a.cho", "{title: New Song}\n{artist: Band}\nla"},
                         {"Gig.lst", "Gig\nNew Song - Band\nOld Song\nNowhere - Nobody"}}};
    auto first = runFolder(folder, {"a.cho", "Gig.lst"});
    EXPECT_EQ(first.setlistsCreated, 1);
    // A song that isn't found is reported under the setlist's name and does not stop the setlist
    // from being made.
    EXPECT_EQ(first.missingSetlistSongs, (MissingSetlistSongs{{"Gig", {"Nowhere - Nobody"}}}));
    auto setlists = onWorker([](DatabaseSession& s) { return SqliteSetlistRepository::readSetlists(s); });
    ASSERT_EQ(setlists.size(), 1u);
    auto items = onWorker([&](DatabaseSession& s) { return SqliteSetlistRepository::readItems(s, setlists[0].uuid); });
    ASSERT_EQ(items.size(), 2u);
    // The entry points to a score of the same run, so songs have to be stored before setlists are
    // matched.
    EXPECT_EQ(items[0].scoreUuid, first.importedUuids[0]);
    EXPECT_EQ(items[1].sortOrder, 1);

    std::vector<FolderFileOutcome> outcomes;
    BatchHooks hooks{.onItem = [&](const std::string& p, FolderFileOutcome o) {
        if (p == "Gig.lst") outcomes.push_back(o);
    }};
    // The same list again, without a.cho: its songs are now found in the library, and the setlist
    // is known as one that exists.
    auto second = runFolder(folder, {"Gig.lst"}, {}, hooks);
    EXPECT_EQ(second.setlistsCreated, 0);
    // Started is kept here, unlike in the other tests, to pin the whole sequence of calls for one
    // path.
    EXPECT_EQ(outcomes, (std::vector<FolderFileOutcome>{FolderFileOutcome::started, FolderFileOutcome::duplicate}));

    // Same name but other songs: the stored setlist is left alone and the new one gets a number.
    PickedFolder changed{"F", {{"Gig.lst", "Gig\nOld Song"}}};
    auto third = runFolder(changed, {"Gig.lst"});
    EXPECT_EQ(third.setlistsCreated, 1);
    setlists = onWorker([](DatabaseSession& s) { return SqliteSetlistRepository::readSetlists(s); });
    std::set<std::string> names;
    for (const auto& s : setlists) names.insert(s.name);
    EXPECT_EQ(names, (std::set<std::string>{"Gig", "Gig (2)"}));
}

TEST_F(BatchImportTest, PreviewMarksLibrarySongsUnreadableFilesAndKnownSetlists) {
    store("Known", "[C]known");
    // The second file has no title line, so the title comes from its name with the artist part
    // taken off: "Song - Band" gives Song. Only.lst has a name and no songs, and so is not offered
    // as a setlist.
    PickedFolder folder{"Name",
                        {{"Known.cho", "{title: known}\n[C]known"},
                         {"Song - Band.cho", "{artist: Band}\nx"},
                         {"big.cho", std::nullopt},
                         {"Only.lst", "Only a name"},
                         {"Set.lst", "Set\nKnown\nMissing"}}};
    auto preview = onWorker([&](DatabaseSession& s) { return previewFolder(s, folder, readLibraryKeys(s)); });
    EXPECT_EQ(preview.name, "Name");
    ASSERT_EQ(preview.songs.size(), 3u);
    EXPECT_TRUE(preview.songs[0].inLibrary);
    EXPECT_EQ(preview.songs[1].title, "Song");
    EXPECT_EQ(preview.songs[1].artist, "Band");
    EXPECT_FALSE(preview.songs[1].inLibrary);
    // A file without text stays in the preview, marked and titled by its file name.
    EXPECT_FALSE(preview.songs[2].readable);
    EXPECT_EQ(preview.songs[2].title, "big");
    ASSERT_EQ(preview.setlists.size(), 1u);
    // Counts the lines of the list, so the song Missing is in it.
    EXPECT_EQ(preview.setlists[0].songCount, 2);
    EXPECT_FALSE(preview.setlists[0].inLibrary);
}

// Every row of the tables an import writes, in row order, with the stamps
// left out (versions take the wall clock) and each uuid written as the
// order it first shows in: two imports of one folder dump alike.
std::string dumpImportedTables(AppDatabase& db) {
    // Not the same list as kTables: media links and sync marks are added, while tags and setlists
    // are left out, as the folder compared has no subfolders and no .lst files.
    const char* const tables[] = {"songs", "scores", "song_tags", "score_settings", "song_media_links", "sync_dirty"};
    // Shared by all the tables, so a uuid that shows up in two of them gets the same number, and a
    // link to the wrong row still shows as a difference.
    std::map<std::string, std::string> uuids;
    const auto isUuid = [](const std::string& v) {
        if (v.size() != 36) return false;
        for (std::size_t i = 0; i < v.size(); ++i) {
            // A dash is required at these four places and refused elsewhere, where a hex digit
            // must stand.
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            if (dash != (v[i] == '-') || (!dash && !std::isxdigit(static_cast<unsigned char>(v[i])))) return false;
        }
        return true;
    };
    std::string out;
    for (const char* table : tables) {
        out += std::string("== ") + table + "\n";
        // In row order and not sorted by content, so songs stored in another order make the dumps
        // differ.
        for (const auto& row : test::rows(db, std::string("SELECT * FROM ") + table + " ORDER BY rowid")) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                const std::string& label = row.labels()[i];
                if (label.ends_with("_at")) continue;
                std::string cell = std::visit(
                    [](const auto& v) -> std::string {
                        using T = std::decay_t<decltype(v)>;
                        if constexpr (std::is_same_v<T, SqlNull>) {
                            return "NULL";
                        } else if constexpr (std::is_same_v<T, std::string>) {
                            return v;
                        } else if constexpr (std::is_same_v<T, Blob>) {
                            return "<blob>";
                        } else {
                            std::ostringstream text;
                            text << v;
                            return text.str();
                        }
                    },
                    row.at(i));
                // The size is taken before the insertion, so numbers run from 0: the first uuid
                // becomes uuid#0, the next new one uuid#1. A uuid seen before keeps its number.
                if (isUuid(cell)) cell = "uuid#" + uuids.try_emplace(cell, std::to_string(uuids.size())).first->second;
                out += label + "=" + cell + " ";
            }
            out += "\n";
        }
    }
    return out;
}

// A folder big enough to be read on several threads: repeated texts, one
// song in several versions, files of several songs, capos, every line end,
// broken bytes, define lines, a file without a title and one of another
// kind. It is stored as the files read one by one store it.
TEST_F(BatchImportTest, AFolderReadOnThreadsStoresWhatFilesReadOneByOneStore) {
    const std::vector<std::string> texts = {
        "{title: Plain}\n{artist: Band}\n[G]la la",
        "{title: Plain}\n{artist: Band}\n[G]la la",
        "{title: Plain}\n{artist: Band}\n[C]another take",
        "{title: Windows}\r\n{capo: 3}\r\n{key: Bb}\r\n[Bb]line\r\n",
        "{title: Mac}\r{time: 6/8}\r{duration: 3:30}\r[A]line",
        "{title: One}\n[G]first\n{new_song}\n{title: Two}\n{capo: 1}\n[D]second\n{ns}\n{title: One}\n[G]first",
        "{title: Broken\n  over two}\n{artist: \xFF Bytes}\nla \xC3",
        "{define: DO base-fret 1 frets x 3 2 0 1 0}\n{title: Latin}\n[DO]la [SOL/SI]la",
        "no header at all\n[Em]just words",
        "\xEF\xBB\xBF{t: Marked}\n{tempo: 96}\n{x_bramet_listen: https://example.org/take.mp3}\nla",
    };
    PickedFolder folder{"F", {}};
    std::set<std::string> all;
    std::vector<ImportItem> items;
    // The last text goes in without a suffix, which makes 60 equal files. The others end in i %
    // 37, so a text comes back after 370 files: file 370 equals file 0.
    for (int i = 0; i < 600; ++i) {
        // Every tenth text repeats an earlier file's exactly.
        const std::string text = texts[static_cast<std::size_t>(i) % texts.size()] +
                                 (i % 10 == 9 ? std::string() : "\nfile " + std::to_string(i % 37));
        // File 77 is the one of another kind, counted below as unsupported.
        const std::string path = "song " + std::to_string(i) + (i == 77 ? ".txt" : ".cho");
        folder.files.push_back({path, text});
        all.insert(path);
        items.push_back(item(path, text));
    }
    const auto threaded = runFolder(folder, all);
    const std::string stored = dumpImportedTables(*db);

    // A second, empty library, so that the two imports can't see each other's songs.
    test::LibraryFile otherFile;
    auto other = otherFile.openMain();
    // Goes to the second database directly, since onWorker() is bound to the fixture's own.
    const auto oneByOne = other->run([&](DatabaseSession& s) {
                                  auto keys = readLibraryKeys(s);
                                  return importItems(s, items, keys, PreferredAccidentals::automatic, {}, clock());
                              }).get();

    EXPECT_EQ(threaded.imported(), oneByOne.imported());
    EXPECT_EQ(threaded.versionsAdded, oneByOne.versionsAdded);
    EXPECT_EQ(threaded.skippedDuplicates, oneByOne.skippedDuplicates);
    EXPECT_EQ(threaded.skippedUnsupported, 1);
    // Without versions and duplicates in the folder, the comparisons above would hold without
    // testing much.
    EXPECT_GT(threaded.versionsAdded, 0);
    EXPECT_GT(threaded.skippedDuplicates, 0);
    EXPECT_EQ(stored, dumpImportedTables(*other));
}

}  // namespace
}  // namespace bramet
