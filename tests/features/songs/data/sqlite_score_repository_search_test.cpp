/*
 * Checks which scores a text search answers and in which order, and ends with a test of smaller
 * lookups on labels, source addresses, covers and counts. A search gives each matching song at
 * most once, through its best version, ranked by weight and then by last access. It can be run
 * against the database alone or with a list of records already loaded, and tests compare the two
 * ways with each other and the found records with getScoreById. Several libraries are sized so
 * that one query hits a few songs and another most of them, because the winners are then read
 * differently.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "features/songs/data/score_library_fixture.hpp"

namespace bramet {
namespace {

using test::ScoreLibrary;

// Keeps only the uuids, in the order answered, so that a test can state a whole ranking as one
// list.
std::vector<std::string> search(ScoreLibrary& lib, const std::string& query) {
    auto found = lib.await<std::vector<Score>>([&](auto d) { lib.repo->searchScores(query, d); });
    std::vector<std::string> uuids;
    for (const auto& s : found) uuids.push_back(s.uuid());
    return uuids;
}

TEST(ScoreSearch, WeightsDecideTheOrder) {
    ScoreLibrary lib;
    lib.addVersion(lib.addSong({.uuid = "s-again", .title = "Hello again"}), {.uuid = "again"});
    lib.addVersion(lib.addSong({.uuid = "s-hello", .title = "Hello"}), {.uuid = "hello", .text = "la"});
    lib.addVersion(lib.addSong({.uuid = "s-say", .title = "Say hello"}), {.uuid = "say"});
    lib.addVersion(lib.addSong({.uuid = "s-by", .title = "Other", .artist = "Hello"}), {.uuid = "by"});
    lib.addVersion(lib.addSong({.uuid = "s-lyric", .title = "Quiet"}),
                   {.uuid = "lyric", .searchText = "and then she said hello"});
    lib.addVersion(lib.addSong({.uuid = "s-none", .title = "Nothing"}), {.uuid = "none"});
    // 170, 70 (starts), 70 (artist equal), 20 (contains), 5 (lyrics).
    auto got = search(lib, "  Hello ");
    ASSERT_EQ(got.size(), 5u);
    // Places 1 and 2 are not checked, because again and by tie at 70 and neither has an access
    // time. The song "Nothing" does not match, which leaves 5 of 6.
    EXPECT_EQ(got[0], "hello");
    EXPECT_EQ(got[4], "lyric");
    EXPECT_EQ(got[3], "say");
    auto full = lib.await<std::vector<Score>>([&](auto d) { lib.repo->searchScores("hello", d); });
    // This version was stored with the text "la", so unloaded content means that the search left
    // the text unread.
    EXPECT_EQ(full[0].content(), ScoreContent(UnloadedContent{})) << "texts are read for what is shown";
}

TEST(ScoreSearch, OneVersionPerSongTheBestOne) {
    ScoreLibrary lib;
    auto song = lib.addSong({.uuid = "s", .title = "Ballad"});
    lib.addVersion(song, {.uuid = "acoustic", .label = "Acoustic", .accessedMs = 9'000});
    lib.addVersion(song, {.uuid = "live", .label = "Live"});
    // Only the label of live contains the query, so it beats acoustic although acoustic has an
    // access time and live has none.
    EXPECT_EQ(search(lib, "live"), std::vector<std::string>{"live"});
    EXPECT_EQ(search(lib, "ballad"), std::vector<std::string>{"acoustic"});  // equal weight: last opened
}

TEST(ScoreSearch, EqualWeightsGoByLastAccessNeverOpenedLast) {
    ScoreLibrary lib;
    lib.addVersion(lib.addSong({.uuid = "a", .title = "Rain A"}), {.uuid = "never"});
    lib.addVersion(lib.addSong({.uuid = "b", .title = "Rain B"}), {.uuid = "old", .accessedMs = 1'000});
    lib.addVersion(lib.addSong({.uuid = "c", .title = "Rain C"}), {.uuid = "new", .accessedMs = 5'000});
    // All three titles start with the query, so the weights tie and last access decides: 5'000,
    // then 1'000, then the one without any.
    EXPECT_EQ(search(lib, "rain"), (std::vector<std::string>{"new", "old", "never"}));
}

TEST(ScoreSearch, BlankQueriesAndHostileTexts) {
    ScoreLibrary lib;
    lib.addVersion(lib.addSong({.uuid = "s", .title = "100% '); DROP TABLE songs; --"}), {.uuid = "v"});
    // A query of blanks and a tab finds nothing, rather than the whole library.
    EXPECT_TRUE(search(lib, " \t ").empty());
    // Queries are matched character by character. "%" hits because the title holds one in "100%";
    // read as a wildcard, "_" would stand for any single character and find v too.
    EXPECT_EQ(search(lib, "'); drop"), std::vector<std::string>{"v"});
    EXPECT_EQ(search(lib, "%"), std::vector<std::string>{"v"});
    EXPECT_TRUE(search(lib, "_").empty());  // no LIKE wildcards
    // The songs table still has its one row, so neither the title nor the query was run as SQL.
    EXPECT_EQ(lib.await<std::int64_t>([&](auto d) { lib.repo->countSongs(d); }), 1);
}

TEST(ScoreSearch, EveryMatchIsAnsweredInRankOrder) {
    ScoreLibrary lib;
    lib.db->transaction([](DatabaseSession& s) {
          for (int i = 0; i < 1'230; ++i) {
              s.execute("INSERT INTO songs (uuid, title, created_at, updated_at) VALUES (?, ?, ?, ?)",
                        {"s" + std::to_string(i), "Love " + std::to_string(i), test::stamp(0), test::stamp(0)});
              s.execute(
                  "INSERT INTO scores (uuid, song_id, content_type, text_raw_chord_pro, created_at, updated_at) "
                  "VALUES (?, ?, 'text', 'words', ?, ?)",
                  {"v" + std::to_string(i), s.lastInsertRowId(), test::stamp(0), test::stamp(0)});
          }
      }).get();
    // The last row inserted gets the only title equal to the query, while the others merely start
    // with it. So v1229 has to move from the end to the front, with v0 to v1228 following by row.
    lib.execute("UPDATE songs SET title = 'Love' WHERE uuid = 's1229'");
    auto found = lib.await<std::vector<Score>>([&](auto d) { lib.repo->searchScores("love", d); });
    ASSERT_EQ(found.size(), 1'230u) << "nothing is dropped";
    EXPECT_EQ(found.front().uuid(), "v1229") << "the equal title first";
    EXPECT_EQ(found[1].uuid(), "v0") << "then equal weights by row";
    EXPECT_EQ(found.back().uuid(), "v1228");
    // Each row stores the text "words", yet the record comes back without it.
    EXPECT_EQ(found.back().content(), ScoreContent(UnloadedContent{}));
}

TEST(ScoreSearch, WinnersAtHandComeFromTheLibraryListTheOthersAreRead) {
    ScoreLibrary lib;
    auto ballad = lib.addSong({.uuid = "s", .title = "Ballad"});
    lib.addVersion(ballad, {.uuid = "acoustic", .label = "Acoustic", .accessedMs = 9'000});
    lib.addVersion(ballad, {.uuid = "live", .label = "Live"});
    lib.addVersion(lib.addSong({.uuid = "b", .title = "Blue ballad"}), {.uuid = "blue"});
    lib.addVersion(lib.addSong({.uuid = "o", .title = "Other"}), {.uuid = "other"});
    // The list holds one record per song; its "acoustic" record is marked to
    // show where an answer came from.
    auto acoustic = lib.await<std::optional<Score>>([&](auto d) { lib.repo->getScoreById("acoustic", d); });
    auto blue = lib.await<std::optional<Score>>([&](auto d) { lib.repo->getScoreById("blue", d); });
    // Holds acoustic under a changed title, and blue. Neither live nor other is in it, so those
    // can only come from the database.
    auto list = std::make_shared<const std::vector<Score>>(
        std::vector<Score>{acoustic->copyWith({.title = std::string("Ballad (list)")}), *blue});
    auto within = [&](const std::string& query) {
        return lib.await<std::vector<Score>>([&](auto d) { lib.repo->searchScoresWithin(query, list, d); });
    };
    // The list may change where a record comes from, but not which ones are answered or in what
    // order. "o" finds other by its title and acoustic by its label, which mixes a record that
    // must be read with one at hand; the last two queries find nothing.
    for (const char* query : {"ballad", "live", "blue", "o", "nothing here", "  "}) {
        std::vector<std::string> got;
        for (const auto& score : within(query)) got.push_back(score.uuid());
        EXPECT_EQ(got, search(lib, query)) << query;
    }
    auto found = within("ballad");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].title(), "Ballad (list)") << "taken from the list";
    // The list does hold a record of this song, but for acoustic. The winner is live, so that
    // record must not stand in for it.
    auto live = within("live");
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].title(), "Ballad") << "a version the list does not hold is read";
    EXPECT_EQ(live[0].content(), ScoreContent(UnloadedContent{}));
}

// A found record is the version as getScoreById reads it, text left unread,
// whether the search found a few songs (looked up by id) or most of the
// library (read in one pass over it).
TEST(ScoreSearch, FoundRecordsCarryTheirSongsTagsLinksAndLiveVersionCount) {
    ScoreLibrary lib;
    auto red = lib.addTag("t-red", "Red");
    auto blue = lib.addTag("t-blue", "Blue");
    auto river = lib.addSong({.uuid = "s-river", .title = "River song", .artist = "Ann", .cover = "/c/r.png"});
    // Sets many fields at once, so that a column lost on the search path shows up in the
    // comparison of whole records below.
    lib.addVersion(river, {.uuid = "river-a", .label = "Live", .key = "G", .text = "[G]water", .sourceUrl = "https://x",
                           .instrument = "guitar", .durationSec = 200, .accessedMs = 5'000, .hasTab = true});
    lib.addVersion(river, {.uuid = "river-b", .type = "pdf", .pdfPath = "/p/r.pdf", .pdfUrl = "https://p"});
    // Deleted, so the song counts two versions and not three.
    lib.addVersion(river, {.uuid = "river-gone", .deleted = true});
    lib.linkTag(river, blue);
    lib.linkTag(river, red);
    // Added with position 1 before position 0, so the records are equal only if the search puts
    // links in the same order as getScoreById.
    lib.addLink(river, "https://youtu.be/2", 1);
    lib.addLink(river, "https://youtu.be/1", 0, "spotify");
    auto sheet = lib.addSong({.uuid = "s-sheet", .title = "Sheet song", .collectionId = 1});
    lib.addVersion(sheet, {.uuid = "sheet-pdf", .type = "pdf", .pdfPath = "/p/s.pdf"});
    lib.addVersion(lib.addSong({.uuid = "s-plain", .title = "Plain song"}), {.uuid = "plain"});
    // Twelve more songs bring the library to 15: "river" hits 1 of them, "song" hits 3 and "o"
    // hits all 15.
    for (int i = 0; i < 12; ++i) {
        lib.addVersion(lib.addSong({.uuid = "s-other" + std::to_string(i), .title = "Other " + std::to_string(i)}),
                       {.uuid = "other" + std::to_string(i)});
    }
    auto expected = [&](const std::string& uuid) {
        auto score = lib.await<std::optional<Score>>([&](auto d) { lib.repo->getScoreById(uuid, d); });
        // Only text is blanked, as a search leaves it unread. PDF content is kept, so sheet-pdf
        // must come back with its path.
        if (std::holds_alternative<TextContent>(score->content())) return score->copyWith({.content = UnloadedContent{}});
        return *score;
    };
    // The uuids are those that must be among the results; their order and further hits are not
    // checked here.
    struct Case {
        const char* query;
        std::vector<std::string> uuids;
    };
    for (const Case& c : {Case{"river", {"river-a"}},                            // a few of the library
                          Case{"song", {"river-a", "sheet-pdf", "plain"}},       // a few again
                          Case{"o", {"river-a", "plain", "other0", "other1"}}}) {  // most of it
        auto found = lib.await<std::vector<Score>>([&](auto d) { lib.repo->searchScores(c.query, d); });
        for (const auto& uuid : c.uuids) {
            auto at = std::find_if(found.begin(), found.end(), [&](const Score& s) { return s.uuid() == uuid; });
            // Ends the test when the uuid is missing, before the next line dereferences the
            // iterator.
            ASSERT_NE(at, found.end()) << c.query << ": " << uuid;
            EXPECT_EQ(*at, expected(uuid)) << c.query << ": " << uuid << "\n" << at->toString();
        }
    }
    auto all = lib.await<std::vector<Score>>([&](auto d) { lib.repo->searchScores("o", d); });
    // river-b matches through its song's title as well, so 16 live versions have to shrink to 15
    // records.
    EXPECT_EQ(all.size(), 15u) << "every song with an o once";
}

// A version whose stored row cannot be read (a broken date) is left out of
// the answer; every other match is still answered, whether the winners are
// looked up by id (a few) or read in one pass over the library (most of it).
TEST(ScoreSearch, AnUnreadableWinnerIsLeftOutTheOthersStay) {
    ScoreLibrary lib;
    lib.addVersion(lib.addSong({.uuid = "s-broken", .title = "Broken river"}), {.uuid = "broken"});
    lib.addVersion(lib.addSong({.uuid = "s-fine", .title = "Fine river"}), {.uuid = "fine"});
    lib.addVersion(lib.addSong({.uuid = "s-calm", .title = "Calm lake"}), {.uuid = "calm"});
    for (int i = 0; i < 6; ++i) {
        lib.addVersion(lib.addSong({.uuid = "s-x" + std::to_string(i), .title = "Stone " + std::to_string(i)}),
                       {.uuid = "x" + std::to_string(i)});
    }
    // Only the date is damaged, so the version still matches by title and is lost when its record
    // is built.
    lib.execute("UPDATE scores SET created_at = 'not a date' WHERE uuid = 'broken'");
    // Two of nine songs match. The broken one has no other version, so its song disappears from
    // the answer.
    EXPECT_EQ(search(lib, "river"), std::vector<std::string>{"fine"}) << "a few, looked up";
    auto most = search(lib, "e");
    // All nine titles contain an "e"; without the broken one, eight are left.
    EXPECT_EQ(most.size(), 8u) << "most of the library, read in one pass";
    EXPECT_EQ(std::count(most.begin(), most.end(), "broken"), 0);
}

// The versions of a song need not stand together in the file: one added
// later comes after other songs' rows. Each song is still answered once, by
// its best version, as getScoreById reads that version (text left unread),
// with or without the library list at hand, whether the winners are a few
// or most of the library; a song whose best version cannot be read is left
// out.
TEST(ScoreSearch, VersionsStoredApartStillAnswerForTheirSong) {
    ScoreLibrary lib;
    auto red = lib.addTag("t-red", "Red");
    auto blue = lib.addTag("t-blue", "Blue");
    auto river = lib.addSong({.uuid = "s-river", .title = "Rain on the river"});
    auto rain = lib.addSong({.uuid = "s-rain", .title = "Rain", .artist = "Ann"});
    auto calm = lib.addSong({.uuid = "s-calm", .title = "Calm"});
    auto dance = lib.addSong({.uuid = "s-dance", .title = "Rain dance"});
    auto quiet = lib.addSong({.uuid = "s-quiet", .title = "Quiet"});
    // Row order: no song's versions stand together.
    lib.addVersion(river, {.uuid = "river-old", .accessedMs = 5'000});
    lib.addVersion(rain, {.uuid = "rain", .key = "G"});
    lib.addVersion(calm, {.uuid = "calm-lyric", .searchText = "rain falls"});
    lib.addVersion(dance, {.uuid = "dance-plain"});
    lib.addVersion(river, {.uuid = "river-new", .label = "Live", .accessedMs = 9'000});
    lib.addVersion(calm, {.uuid = "calm-label", .label = "Rain live"});
    // For "rain" this label lifts the version above dance-plain. Its date is broken further down,
    // and the whole song then drops out: dance-plain matches and is readable, but does not take
    // its place.
    lib.addVersion(dance, {.uuid = "dance-broken", .label = "Rain"});
    lib.addVersion(quiet, {.uuid = "quiet"});
    // Were it not deleted, its label would lift it above both live versions of the song for
    // "rain".
    lib.addVersion(river, {.uuid = "river-gone", .label = "Rain", .deleted = true});
    lib.linkTag(rain, blue);
    lib.linkTag(rain, red);
    lib.linkTag(calm, red);
    lib.addLink(river, "https://youtu.be/2", 1);
    lib.addLink(river, "https://youtu.be/1", 0, "spotify");
    lib.addLink(calm, "https://youtu.be/c", 0);
    lib.execute("UPDATE scores SET created_at = 'not a date' WHERE uuid = 'dance-broken'");

    auto expected = [&](const std::string& uuid) {
        auto score = lib.await<std::optional<Score>>([&](auto d) { lib.repo->getScoreById(uuid, d); });
        // No PDF version is stored in this test, so the content can be replaced without looking at
        // its kind.
        return score->copyWith({.content = UnloadedContent{}});
    };
    // What the search screen holds: one record per song, here a winner and a loser.
    auto list = std::make_shared<const std::vector<Score>>(std::vector<Score>{expected("rain"), expected("river-old")});
    struct Case {
        const char* query;
        std::vector<std::string> uuids;
    };
    // rain 170; both river versions 70, the newer opened wins; calm's label
    // 15 beats its lyrics 5; dance's best version (115) is unreadable.
    for (const Case& c : {Case{"rain", {"rain", "river-new", "calm-label"}},  // most of the library
                          Case{"live", {"river-new", "calm-label"}},
                          Case{"falls", {"calm-lyric"}},  // a few: a song's other version wins
                          Case{"quiet", {"quiet"}}}) {
        // Each query runs both ways against the same expected uuids, so the list at hand cannot
        // alter the ranking.
        for (bool within : {false, true}) {
            auto found = lib.await<std::vector<Score>>([&](auto d) {
                if (within) {
                    lib.repo->searchScoresWithin(c.query, list, d);
                } else {
                    lib.repo->searchScores(c.query, d);
                }
            });
            std::vector<std::string> got;
            for (const auto& score : found) got.push_back(score.uuid());
            // Compared as a whole, so a song answered twice, a wrong order or a version of dance
            // slipping in would all show.
            EXPECT_EQ(got, c.uuids) << c.query << (within ? " with the list" : "");
            // Whole records are compared, so tags, links and version counts must reach the right
            // song although its versions are not neighbours. For river the count is 2, without the
            // deleted one.
            for (const auto& score : found) {
                EXPECT_EQ(score, expected(score.uuid())) << c.query << (within ? " with the list" : "") << "\n"
                                                         << score.toString();
            }
        }
    }
}

TEST(ScoreLookups, UsedLabelsSourceAddressesCoversAndCounts) {
    ScoreLibrary lib;
    auto one = lib.addSong({.uuid = "one", .title = "One", .cover = ""});
    for (const char* id : {"l1", "l2", "l3"}) lib.addVersion(one, {.uuid = id, .label = "Live"});
    lib.addVersion(one, {.uuid = "c2", .label = "Capo 2"});
    auto two = lib.addSong({.uuid = "two", .title = "Two"});
    lib.addVersion(two, {.uuid = "ac", .label = "Acoustic", .sourceUrl = "https://x/1", .createdMs = 3'000});
    lib.addVersion(two, {.uuid = "web-old", .sourceUrl = "https://x/1", .createdMs = 1'000, .accessedMs = 10});
    lib.addVersion(two, {.uuid = "web-new", .sourceUrl = "https://x/1", .createdMs = 2'000, .accessedMs = 20});
    lib.addVersion(two, {.uuid = "gone", .sourceUrl = "https://x/2", .deleted = true});
    lib.addSong({.uuid = "three", .title = "Deleted", .deleted = true});

    // Live has three uses and comes first. Acoustic and Capo 2 have one each, and Acoustic leads
    // although it was stored later. Versions without a label add no entry.
    EXPECT_EQ(lib.await<std::vector<std::string>>([&](auto d) { lib.repo->getUsedVersionLabels(d); }),
              (std::vector<std::string>{"Live", "Acoustic", "Capo 2"}));
    auto bySource = [&](const std::string& url) {
        return lib.await<std::optional<Score>>([&](auto d) { lib.repo->getScoreBySourceUrl(url, d); });
    };
    // Three live versions share this address and web-new has the latest access, 20 against 10. ac
    // was created last but has no access time, so creation time does not outweigh access.
    EXPECT_EQ(bySource("https://x/1")->uuid(), "web-new");
    // The only version with this address is deleted.
    EXPECT_FALSE(bySource("https://x/2"));
    auto noCover = lib.await<std::vector<Score>>([&](auto d) { lib.repo->getScoresWithoutCover(d); });
    ASSERT_EQ(noCover.size(), 1u);  // the empty cover path of "one" is a cover
    // The song two is answered once, by its last opened version. The count and the facets take in
    // ac, web-old and web-new, but not the deleted one.
    EXPECT_EQ(noCover[0].uuid(), "web-new");
    EXPECT_EQ(noCover[0].versionCount(), 3);
    EXPECT_EQ(noCover[0].versionFacets().size(), 3u);
    // The deleted song is not counted, which leaves one and two.
    EXPECT_EQ(lib.await<std::int64_t>([&](auto d) { lib.repo->countSongs(d); }), 2);
}

}  // namespace
}  // namespace bramet
