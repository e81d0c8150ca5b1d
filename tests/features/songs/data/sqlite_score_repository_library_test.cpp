/*
 * Checks what the SQLite score repository returns for the song library and when its live streams
 * emit again. The row tests store songs and versions through ScoreLibrary and compare the single
 * Score that stands for each song. The stream tests attach an Emissions recorder, wait for the
 * first emission, then write and count what follows. Results travel from the database worker to
 * the main loop, so settle has to run between a write and a count. A title changed silently serves
 * as a marker: it shows up after a re-read and stays hidden after a patch in place.
 */
#include <gtest/gtest.h>

#include <future>

#include "core/data/database/main_loop_post.hpp"
#include "features/songs/data/score_library_fixture.hpp"

namespace bramet {
namespace {

using test::Emissions;
using test::instant;
using test::ScoreLibrary;

// Lets every queued worker job and every main-loop delivery behind it finish.
void settle(ScoreLibrary& lib) {
    // A round waits for one worker job and then for one main-loop callback. A callback delivered
    // in one round may queue further worker jobs, and their results need another round, so a
    // single pass could return too early.
    for (int round = 0; round < 3; ++round) {
        lib.db->run([](DatabaseSession&) {}).get();
        bool reached = false;
        postToMainContext(nullptr, [&] { reached = true; });
        // A failed ASSERT leaves only this function, so the calling test goes on to its own
        // checks. Pumping here is what runs the callback, which also keeps the captured local
        // alive until it is reached.
        ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return reached; }));
    }
}

// Returns once the repository reports the write as done. Stream emissions caused by it may still
// be under way, so tests that count them call settle afterwards.
void access(ScoreLibrary& lib, const std::string& uuid) {
    lib.await<std::monostate>([&](auto d) { lib.repo->markAsAccessed(uuid, d); });
}

// A change the streams cannot hear about: a re-read would show it, a patch not.
void silentTitle(ScoreLibrary& lib, const std::string& songUuid, const std::string& title) {
    lib.db->run([=](DatabaseSession& s) {
          // The empty TableSet names no changed table, and that is what keeps the streams from
          // hearing of this write. Naming songs here would start a reload and spoil the marker.
          s.execute("UPDATE songs SET title = ? WHERE uuid = ?", {title, songUuid}, TableSet{});
      }).get();
}

TEST(ScoreLibraryRows, RepresentativeIsTheLastOpenedElseTheOldest) {
    ScoreLibrary lib;
    auto opened = lib.addSong({.uuid = "opened", .title = "A"});
    lib.addVersion(opened, {.uuid = "o1", .key = "G", .createdMs = 1'000});
    lib.addVersion(opened, {.uuid = "o2", .key = "", .createdMs = 2'000, .accessedMs = 100'000});
    // o3 was opened at 160'000 and o2 at 100'000, so o3 stands for the song although o1 is older
    // and o4 was created later.
    lib.addVersion(opened, {.uuid = "o3", .key = "G", .createdMs = 3'000, .accessedMs = 160'000});
    lib.addVersion(opened, {.uuid = "o4", .key = "Em", .createdMs = 4'000});
    // The deleted version is the oldest of all at 500. It must count nowhere: the song still has 4
    // versions and its creation time is 1'000, from o1.
    lib.addVersion(opened, {.uuid = "o5", .createdMs = 500, .deleted = true});
    auto never = lib.addSong({.uuid = "never", .title = "B"});
    lib.addVersion(never, {.uuid = "n1", .createdMs = 5'000});
    lib.addVersion(never, {.uuid = "n2", .createdMs = 2'000});
    lib.addVersion(never, {.uuid = "n3", .createdMs = 2'000});
    auto plain = lib.addSong({.uuid = "plain", .title = "C"});
    lib.addVersion(plain, {.uuid = "p1", .type = "pdf", .pdfPath = "/a.pdf", .pdfUrl = "https://a"});

    Emissions<std::vector<Score>> seen;
    auto sub = lib.repo->watchScores(seen.listener());
    ASSERT_TRUE(seen.waitFor(1));
    const auto& list = seen.last();
    ASSERT_EQ(list.size(), 3u);

    const Score& a = list[0];
    EXPECT_EQ(a.uuid(), "o3");
    EXPECT_EQ(a.versionCount(), 4);
    // Keys are listed once each and empty ones are skipped: G, empty, G, Em becomes G, Em.
    EXPECT_EQ(a.versionKeys(), (std::vector<std::string>{"G", "Em"}));
    ASSERT_EQ(a.versionFacets().size(), 4u);
    EXPECT_EQ(a.versionFacets()[0].uuid, "o1");
    EXPECT_EQ(a.versionFacets()[3].uuid, "o4");
    EXPECT_EQ(a.songCreatedAt(), instant(1'000));
    // List rows leave text content unloaded, so code that needs the text has to get it by another
    // read. The PDF song further down does carry its path and URL in the same list.
    EXPECT_EQ(a.content(), ScoreContent(UnloadedContent{}));
    EXPECT_TRUE(a.tagIds().empty());
    EXPECT_TRUE(a.mediaLinks().empty());

    EXPECT_EQ(list[1].uuid(), "n2");  // oldest; an exact tie keeps the row met first
    // The song's creation time follows its oldest version, 2'000 from n2, and not n1, which was
    // stored first.
    EXPECT_EQ(list[1].songCreatedAt(), instant(2'000));
    EXPECT_EQ(list[2].content(),
              ScoreContent(PdfContent{std::string("/a.pdf"), std::string("https://a")}));
    EXPECT_EQ(list[2].versionFacets()[0].kind, ScoreContentKind::pdf);
}

// A version added after other songs' rows still joins its own song, and
// each song gets its own tags and links, also a song with none between two
// songs that have some.
TEST(ScoreLibraryRows, VersionsStoredApartJoinTheirSong) {
    ScoreLibrary lib;
    auto tag = lib.addTag("t", "T");
    auto a = lib.addSong({.uuid = "a", .title = "A"});
    auto b = lib.addSong({.uuid = "b", .title = "B"});
    auto c = lib.addSong({.uuid = "c", .title = "C"});
    auto d = lib.addSong({.uuid = "d", .title = "D"});
    lib.addVersion(a, {.uuid = "a1", .key = "G", .createdMs = 3'000});
    lib.addVersion(b, {.uuid = "b1"});
    lib.addVersion(c, {.uuid = "c1"});
    lib.addVersion(d, {.uuid = "d1"});
    // a2 is the only opened version of its song, so it represents the song, and it is also the
    // oldest at 2'000. It is stored after the rows of b, c and d, so grouping only neighbouring
    // rows would split song a in two.
    lib.addVersion(a, {.uuid = "a2", .key = "D", .createdMs = 2'000, .accessedMs = 50'000});
    lib.addVersion(c, {.uuid = "c2", .createdMs = 500});
    lib.addVersion(a, {.uuid = "a3", .key = "G", .createdMs = 4'000});
    lib.linkTag(b, tag);
    lib.linkTag(d, tag);
    lib.addLink(a, "https://youtu.be/a", 0);
    lib.addLink(d, "https://youtu.be/d", 0);

    Emissions<std::vector<Score>> seen;
    auto sub = lib.repo->watchScores(seen.listener());
    ASSERT_TRUE(seen.waitFor(1));
    const auto& list = seen.last();
    // The facets follow the order in which versions were stored, not their creation times: a1 at
    // 3'000 comes before a2 at 2'000. The keys follow the same order, with the second G left out.
    struct Expected {
        std::string uuid;
        int versions;
        std::vector<std::string> facets, keys, tags, links;
        std::int64_t songCreatedMs;
    };
    const std::vector<Expected> want{
        {"a2", 3, {"a1", "a2", "a3"}, {"G", "D"}, {}, {"https://youtu.be/a"}, 2'000},
        {"b1", 1, {"b1"}, {}, {"t"}, {}, 1'000},
        {"c2", 2, {"c1", "c2"}, {}, {}, {}, 500},  // never opened: the oldest
        {"d1", 1, {"d1"}, {}, {"t"}, {"https://youtu.be/d"}, 1'000},
    };
    ASSERT_EQ(list.size(), want.size());
    // The songs have titles A to D, so the list order matches the order of the expected rows. The
    // uuid is added to the checks to tell which song failed.
    for (std::size_t i = 0; i < want.size(); ++i) {
        const Score& got = list[i];
        const Expected& w = want[i];
        EXPECT_EQ(got.uuid(), w.uuid);
        EXPECT_EQ(got.versionCount(), w.versions) << w.uuid;
        std::vector<std::string> facets, links;
        for (const auto& facet : got.versionFacets()) facets.push_back(facet.uuid);
        for (const auto& link : got.mediaLinks()) links.push_back(link.url);
        EXPECT_EQ(facets, w.facets) << w.uuid;
        EXPECT_EQ(got.versionKeys(), w.keys) << w.uuid;
        EXPECT_EQ(got.tagIds(), w.tags) << w.uuid;
        EXPECT_EQ(links, w.links) << w.uuid;
        EXPECT_EQ(got.songCreatedAt(), instant(w.songCreatedMs)) << w.uuid;
    }
}

TEST(ScoreLibraryRows, TitleOrderLowersAsciiLettersOnlyAsTheDatabaseDoes) {
    ScoreLibrary lib;
    int n = 0;
    // Lowered, "Zoo" starts with z, a single byte below 0x80, while É and é both start with 0xC3
    // in UTF-8 and so come after it. Their second bytes, 0x89 and 0xA9, then put "Élan" before
    // "éclair".
    for (const char* title : {"b", "Apple", "éclair", "apple", "Élan", "Zoo"}) {
        auto id = std::to_string(n++);
        lib.addVersion(lib.addSong({.uuid = "s" + id, .title = title}), {.uuid = "v" + id});
    }
    Emissions<std::vector<Score>> seen;
    auto sub = lib.repo->watchScores(seen.listener());
    ASSERT_TRUE(seen.waitFor(1));
    std::vector<std::string> titles;
    for (const auto& s : seen.last()) titles.push_back(s.title());
    // Byte order of the ASCII-lowered titles; "Apple" and "apple" tie and keep
    // their order; accented capitals are not lowered, so "Élan" sorts before "éclair".
    EXPECT_EQ(titles, (std::vector<std::string>{"Apple", "apple", "b", "Zoo", "Élan", "éclair"}));
}

TEST(ScoreLibraryRows, StoredTabFlagDecidesInListsTheTextDecidesForFullReads) {
    ScoreLibrary lib;
    auto song = lib.addSong({.uuid = "s", .title = "Tabbed"});
    // The stored flag and the text disagree on purpose: the text holds a tab section while hasTab
    // is false. Whichever value comes back shows which source the read used.
    lib.addVersion(song, {.uuid = "v", .text = "{sot}\ne|-0-|\n{eot}", .hasTab = false});
    Emissions<std::vector<Score>> seen;
    auto sub = lib.repo->watchScores(seen.listener());
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_FALSE(seen.last()[0].versionFacets()[0].hasTab);
    // This read works the flag out from the text, so the same version now reports a tab.
    auto noCover = lib.await<std::vector<Score>>([&](auto d) { lib.repo->getScoresWithoutCover(d); });
    ASSERT_EQ(noCover.size(), 1u);
    EXPECT_TRUE(noCover[0].versionFacets()[0].hasTab);
}

TEST(ScoreLibraryStreams, OpeningTheRepresentativePatchesOpeningAnotherReloads) {
    // The fixed clock makes the access time known in advance, so the patched value can be compared
    // exactly.
    ScoreLibrary lib({.clock = [] { return test::utcTime(900'000); }});
    auto song = lib.addSong({.uuid = "s", .title = "Old"});
    lib.addVersion(song, {.uuid = "rep", .createdMs = 1'000, .accessedMs = 5'000});
    lib.addVersion(song, {.uuid = "other", .createdMs = 2'000});
    Emissions<std::vector<Score>> seen;
    auto sub = lib.repo->watchScores(seen.listener());
    ASSERT_TRUE(seen.waitFor(1));

    // The list must keep "Old" after the next access. "New" would mean the song had been read from
    // the database again.
    silentTitle(lib, "s", "New");
    access(lib, "rep");
    settle(lib);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.last()[0].title(), "Old");  // patched in place, not read again
    EXPECT_EQ(seen.last()[0].lastAccessedAt(), instant(900'000));

    // A second repository with a later clock takes over, so opening other at 950'000 beats rep at
    // 900'000. With the same clock the two access times would be equal and the representative
    // would be decided by a tie.
    lib.repo = std::make_unique<SqliteScoreRepository>(
        *lib.db, SqliteScoreRepository::Options{.clock = [] { return test::utcTime(950'000); }});
    sub = lib.repo->watchScores(seen.listener());
    // The recorder keeps its 2 earlier emissions, so the first one from the new subscription is
    // number 3. That emission is a fresh read and already carries the title "New".
    ASSERT_TRUE(seen.waitFor(3));
    access(lib, "other");
    settle(lib);
    ASSERT_EQ(seen.size(), 4u);
    // Another version now stands for the song, so its record has to be loaded and a patch of the
    // old one is not enough.
    EXPECT_EQ(seen.last()[0].uuid(), "other");
    EXPECT_EQ(seen.last()[0].title(), "New");
}

TEST(ScoreLibraryStreams, CoverPatchReachesTheListAndEveryVersionStream) {
    ScoreLibrary lib;
    auto song = lib.addSong({.uuid = "s", .title = "T"});
    lib.addVersion(song, {.uuid = "a", .createdMs = 1'000});
    lib.addVersion(song, {.uuid = "b", .createdMs = 2'000});
    Emissions<std::vector<Score>> list;
    Emissions<std::optional<Score>> first, second, missing;
    auto s1 = lib.repo->watchScores(list.listener());
    auto s2 = lib.repo->watchScoreById("a", first.listener());
    auto s3 = lib.repo->watchScoreById("b", second.listener());
    // A stream for an unknown uuid still emits once, with an empty optional, so a listener learns
    // that there is no such score.
    auto s4 = lib.repo->watchScoreById("nope", missing.listener());
    ASSERT_TRUE(list.waitFor(1) && first.waitFor(1) && second.waitFor(1) && missing.waitFor(1));
    EXPECT_FALSE(missing.last());

    // The cover is stored on the song, so setting it through version b also changes what is shown
    // for version a. The list holds only one of the two, a, because it is the older and neither
    // was opened.
    lib.await<std::monostate>([&](auto d) { lib.repo->updateCoverArtPath("b", "/covers/x.jpg", d); });
    settle(lib);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.last()[0].coverArtPath(), "/covers/x.jpg");
    EXPECT_EQ(first.last()->coverArtPath(), "/covers/x.jpg");
    EXPECT_EQ(second.last()->coverArtPath(), "/covers/x.jpg");
    // The cover change does not concern the unknown uuid, so its stream stays at the one empty
    // emission.
    EXPECT_EQ(missing.size(), 1u);
    EXPECT_EQ(lib.rows("SELECT cover_art_path FROM songs WHERE uuid = 's'")[0].readText("cover_art_path"),
              "/covers/x.jpg");
}

TEST(ScoreLibraryStreams, DurationOfANonRepresentativeEmitsNothingAndIsWrittenOnce) {
    ScoreLibrary lib;
    auto song = lib.addSong({.uuid = "s", .title = "T", .artist = "A"});
    lib.addVersion(song, {.uuid = "rep", .createdMs = 1'000});
    lib.addVersion(song, {.uuid = "other", .createdMs = 2'000});
    lib.addVersion(song, {.uuid = "timed", .durationSec = 100, .createdMs = 3'000});
    Emissions<std::vector<Score>> seen;
    auto sub = lib.repo->watchScores(seen.listener());
    ASSERT_TRUE(seen.waitFor(1));

    // The result tells whether a duration was written, not merely whether the call finished.
    auto fill = [&](const std::string& uuid, int seconds) {
        return lib.await<bool>([&](auto d) { lib.repo->fillEmptyDuration(uuid, seconds, d); });
    };
    // Three ways to write nothing: zero seconds, a version that already has 100, and a uuid with
    // no row.
    EXPECT_FALSE(fill("other", 0));
    EXPECT_FALSE(fill("timed", 200));
    EXPECT_FALSE(fill("unknown", 200));
    EXPECT_TRUE(fill("other", 180));
    EXPECT_FALSE(fill("other", 190));  // never overwrites
    settle(lib);
    // The list shows the duration of the representative, here rep as the oldest unopened version.
    // The 180 seconds went to other, so nothing visible changed and no emission is due.
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(lib.rows("SELECT duration_sec FROM scores WHERE uuid = 'other'")[0].readInt("duration_sec"), 180);
    EXPECT_EQ(lib.rows("SELECT duration_sec FROM scores WHERE uuid = 'timed'")[0].readInt("duration_sec"), 100);

    EXPECT_TRUE(fill("rep", 240));
    settle(lib);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.last()[0].durationSec(), 240);

    auto without = lib.await<std::vector<Score>>([&](auto d) { lib.repo->getScoresWithoutDuration(d); });
    // All three versions now have a duration, 240, 180 and 100, so none is left to fill.
    EXPECT_TRUE(without.empty());
}

TEST(ScoreLibraryStreams, VersionListsAndRecentListsReloadOnEveryPatch) {
    ScoreLibrary lib;
    auto one = lib.addSong({.uuid = "one", .title = "One"});
    lib.addVersion(one, {.uuid = "v1"});
    auto two = lib.addSong({.uuid = "two", .title = "Two"});
    lib.addVersion(two, {.uuid = "v2", .accessedMs = 5'000});
    Emissions<std::vector<ScoreVersionSummary>> versions;
    Emissions<std::vector<Score>> recent;
    auto s1 = lib.repo->watchVersions("one", versions.listener());
    auto s2 = lib.repo->watchRecentlyAccessedScores(10, recent.listener());
    ASSERT_TRUE(versions.waitFor(1) && recent.waitFor(1));
    // Only opened scores belong in the recent list, so v1 is missing until it is accessed below.
    EXPECT_EQ(recent.last().size(), 1u);

    access(lib, "v2");  // another song, and already the first of the recent list
    settle(lib);
    // The version list of song one emits again although v2 belongs to song two. These streams
    // reload on a patch instead of working out whether it concerns them.
    EXPECT_EQ(versions.size(), 2u);
    EXPECT_EQ(recent.size(), 2u);
    access(lib, "v1");
    settle(lib);
    ASSERT_EQ(recent.size(), 3u);
    ASSERT_EQ(recent.last().size(), 2u);
    // v1 joins the recent list and goes first, ahead of v2, because it was opened last.
    EXPECT_EQ(recent.last()[0].uuid(), "v1");
}

TEST(ScoreLibraryStreams, WhichWritesReloadTheLibrary) {
    ScoreLibrary lib;
    lib.addVersion(lib.addSong({.uuid = "s"}), {.uuid = "v"});
    Emissions<std::vector<Score>> seen;
    Emissions<TableSet> writes;
    auto sub = lib.repo->watchScores(seen.listener());
    auto wsub = lib.repo->watchLibraryWrites(writes.listener());
    ASSERT_TRUE(seen.waitFor(1));

    // Setlists are not part of what the library list shows, so this write must not cause a reload.
    lib.execute("INSERT INTO setlists (uuid, name, created_at, updated_at) VALUES ('sl', 'Set', ?, ?)",
                {test::stamp(0), test::stamp(0)});
    settle(lib);
    EXPECT_EQ(seen.size(), 1u);
    lib.addTag("t", "new");
    settle(lib);
    EXPECT_EQ(seen.size(), 2u);
    // A new tag reloads the list but is not reported as a library write. The empty recorder also
    // shows that this stream sends nothing on subscription.
    EXPECT_TRUE(writes.items.empty());
    lib.execute("UPDATE songs SET title = 'Renamed'");
    settle(lib);
    EXPECT_EQ(seen.size(), 3u);
    ASSERT_EQ(writes.size(), 1u);
    // The notice carries the set of changed tables, so a listener can tell what was written.
    EXPECT_TRUE(writes.last().contains("songs"));
    access(lib, "v");  // a metadata patch is no library write
    settle(lib);
    EXPECT_EQ(writes.size(), 1u);
}

std::vector<std::string> titlesOf(const std::vector<Score>& list) {
    std::vector<std::string> titles;
    for (const auto& score : list) titles.push_back(score.title());
    return titles;
}

// A song saved through the repository is read again alone and put back in
// title order, as a whole read would give it: one emission per save, and
// the rest of the list as it was (a change the list could not hear about
// stays unseen). Where the order among equal titles or a second song is at
// stake, the whole library is read again.
TEST(ScoreLibraryStreams, ASavedSongIsReadAgainAloneAndPutBackInTitleOrder) {
    ScoreLibrary lib;
    for (const char* title : {"Alpha", "Bravo", "Charlie", "Delta"}) {
        lib.addVersion(lib.addSong({.uuid = std::string("s-") + title, .title = title}),
                       {.uuid = std::string("v-") + title, .key = "G", .text = "[G]la"});
    }
    Emissions<std::vector<Score>> seen;
    auto sub = lib.repo->watchScores(seen.listener());
    ASSERT_TRUE(seen.waitFor(1));
    // Delta keeps its old title in the list for as long as songs are re-read one at a time. The
    // marker appears only at the end, when the whole library is read.
    silentTitle(lib, "s-Delta", "Unheard");
    auto read = [&](const std::string& uuid) {
        // The optional is dereferenced without a check, so the uuid must belong to a stored score.
        return *lib.await<std::optional<Score>>([&](auto d) { lib.repo->getScoreById(uuid, d); });
    };
    auto retitle = [&](const std::string& uuid, const std::string& title) {
        lib.await<std::optional<Score>>([&](auto d) {
            lib.repo->updateScore(uuid, [title](const Score& s) { return s.copyWith({.title = title}); }, d);
        });
        // Settling here lets the callers count emissions directly after the call.
        settle(lib);
    };
    // What a whole read gives for one song, taken from a second listener.
    auto wholeReadOf = [&](const std::string& songUuid) {
        Emissions<std::vector<Score>> fresh;
        auto once = lib.repo->watchScores(fresh.listener());
        EXPECT_TRUE(fresh.waitFor(1));
        for (const auto& score : fresh.last()) {
            if (score.songUuid() == songUuid) return score;
        }
        // ADD_FAILURE records the failure and carries on, so the lambda still has to return a
        // Score. The fallback needs a list with at least one entry.
        ADD_FAILURE() << "no record of " << songUuid;
        return fresh.last().front();
    };

    retitle("v-Bravo", "Yankee");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(titlesOf(seen.last()), (std::vector<std::string>{"Alpha", "Charlie", "Delta", "Yankee"}));
    // The moved record must equal a full read in every compared field, not just sit in the right
    // place. Yankee goes from index 1 to index 3.
    EXPECT_EQ(seen.last()[3], wholeReadOf("s-Bravo"));

    // A new version of a song: its record counts it, keys and facets included.
    const Score alpha = read("v-Alpha");
    // The new version belongs to the existing song, so the list keeps 4 entries while the version
    // count of Alpha rises to 2. Its key D differs from the stored G, which makes a stale key list
    // visible in the comparison.
    lib.await<std::monostate>([&](auto d) {
        lib.repo->saveScore(Score::versionOf(alpha, TextContent{"[D]la"}, {.versionLabel = "Live", .musicalKey = "D"}), d);
    });
    settle(lib);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(titlesOf(seen.last()), (std::vector<std::string>{"Alpha", "Charlie", "Delta", "Yankee"}));
    EXPECT_EQ(seen.last()[0].versionCount(), 2);
    EXPECT_EQ(seen.last()[0], wholeReadOf("s-Alpha"));

    // A new song goes in its place.
    lib.await<std::monostate>([&](auto d) { lib.repo->saveScore(Score::create(TextContent{"x"}, "Bolero"), d); });
    settle(lib);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(titlesOf(seen.last()), (std::vector<std::string>{"Alpha", "Bolero", "Charlie", "Delta", "Yankee"}));

    // Saved through another repository of the same database (as the
    // example song is): the list hears of it all the same.
    SqliteScoreRepository other(*lib.db);
    lib.await<std::monostate>([&](auto d) { other.saveScore(Score::create(TextContent{"y"}, "Calypso"), d); });
    settle(lib);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(titlesOf(seen.last()),
              (std::vector<std::string>{"Alpha", "Bolero", "Calypso", "Charlie", "Delta", "Yankee"}));

    // Another song of the same title (letter case aside): read whole.
    retitle("v-Charlie", "alpha");
    ASSERT_EQ(seen.size(), 6u);
    // Lowered, "alpha" ties with "Alpha", so the whole library is read again. That read brings in
    // the silent title: Delta is gone and "Unheard" sorts between Calypso and Yankee.
    EXPECT_EQ(titlesOf(seen.last()),
              (std::vector<std::string>{"Alpha", "alpha", "Bolero", "Calypso", "Unheard", "Yankee"}));
}

TEST(ScoreLibraryStreams, NoticesDuringALoadGiveExactlyOneMoreLoad) {
    ScoreLibrary lib;
    lib.addVersion(lib.addSong({.uuid = "s", .title = "Before"}), {.uuid = "v"});
    Emissions<std::vector<Score>> seen;
    auto sub = lib.repo->watchScores(seen.listener());
    ASSERT_TRUE(seen.waitFor(1));

    // Hold the worker so the load started by the first notice stays running.
    std::promise<void> release;
    // A shared future can be copied into the job, which then keeps its own hold on the state it
    // waits for.
    auto gate = release.get_future().share();
    lib.db->connection()->enqueue([gate](DatabaseSession*, std::exception_ptr) { gate.wait(); });
    lib.db->updates()->publish({"songs"});
    // Delivers the first notice while the worker is blocked, so the load it starts can't finish
    // before the next two notices arrive.
    test::pumpPending(nullptr);
    lib.db->updates()->publish({"scores"});
    lib.db->updates()->publish({"tags"});
    test::pumpPending(nullptr);
    // The gate must open before settle, which waits for a worker job of its own and would
    // otherwise block for good.
    release.set_value();
    settle(lib);
    settle(lib);
    // Three notices add a single emission to the first one, so the count goes from 1 to 2 and not
    // to 4.
    EXPECT_EQ(seen.size(), 2u);
}

TEST(ScoreLibraryStreams, CancelledListenersGetNothingMore) {
    ScoreLibrary lib;
    lib.addVersion(lib.addSong({.uuid = "s"}), {.uuid = "v"});
    Emissions<std::vector<Score>> seen;
    auto sub = lib.repo->watchScores(seen.listener());
    ASSERT_TRUE(seen.waitFor(1));
    sub.cancel();
    // This write and the cover change below cover both routes to a listener, the reload and the
    // patch. After cancel neither may add to the count.
    lib.execute("UPDATE songs SET title = 'Renamed'");
    lib.await<std::monostate>([&](auto d) { lib.repo->updateCoverArtPath("v", "/c", d); });
    settle(lib);
    EXPECT_EQ(seen.size(), 1u);
}

TEST(ScoreLibraryFirstPage, FiftySongsOfTheCurrentCollection) {
    ScoreLibrary lib;
    // One transaction holds all 102 inserts, so the library appears as a whole and each insert is
    // spared its own commit.
    lib.db->transaction([](DatabaseSession& s) {
          for (int i = 0; i < 51; ++i) {
              // Titles in reverse insertion order, mixed case.
              std::string title = (i % 2 ? "song " : "Song ") + std::to_string(500 - i);
              s.execute("INSERT INTO songs (uuid, title, created_at, updated_at) VALUES (?, ?, ?, ?)",
                        {"s" + std::to_string(i), title, test::stamp(0), test::stamp(0)});
              // The score takes the row id of the song inserted just before it. Another insert
              // between the two would link the version to the wrong row.
              s.execute(
                  "INSERT INTO scores (uuid, song_id, content_type, created_at, updated_at) VALUES (?, ?, 'text', "
                  "?, ?)",
                  {"v" + std::to_string(i), s.lastInsertRowId(), test::stamp(0), test::stamp(0)});
          }
      }).get();
    lib.execute(
        "INSERT INTO collections (uuid, name, numbered, created_at, updated_at, deleted_at) VALUES ('gone', 'G', 0, "
        "?, ?, ?)",
        {test::stamp(0), test::stamp(0), test::stamp(0)});
    // The setting names a collection whose deleted_at is filled in, and the request below must
    // still return songs.
    lib.execute("INSERT INTO app_settings (id, current_collection_uuid, updated_at) VALUES (1, 'gone', ?)",
                {test::stamp(0)});
    auto page = lib.await<std::vector<Score>>([&](auto d) { lib.repo->getLibraryFirstPage(d); });
    ASSERT_EQ(page.size(), 50u);
    // 450..499 by lower-cased title; "Song 500" is the one left out.
    EXPECT_EQ(page.front().title(), "Song 450");
    // This check depends on ignoring letter case. By raw bytes the 26 titles with a capital S
    // would all come first, and the 24 places left would end at "song 497".
    EXPECT_EQ(page.back().title(), "song 499");
    for (const auto& s : page) EXPECT_NE(s.title(), "Song 500");

    // Only the numbered flag changes here. The songs stay as they were, yet the same request now
    // gives an empty page.
    lib.execute("UPDATE collections SET numbered = 1 WHERE id = 1");
    page = lib.await<std::vector<Score>>([&](auto d) { lib.repo->getLibraryFirstPage(d); });
    EXPECT_TRUE(page.empty());
}

}  // namespace
}  // namespace bramet
