/*
 * Runs the classic country song source against a local fake server, with searches answered from an
 * in-memory index and song pages read from a saved fixture. The store and the repository share one
 * endpoint map that points the site's key at the fake server, so requests go there while the
 * addresses in results stay those of the public site. Replies are scripted before the repository
 * is called, and the main loop is then run until the returned task is done.
 */
#include "features/ug_import/data/repositories/classic_country_repository.hpp"

#include <gtest/gtest.h>

#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/ug_import/data/services/classic_country_index_store.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "support/fake_http_server.hpp"
#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using test::FakeHttpServer;
using test::FakeReply;

// A fixture that can't be read becomes an empty body, so a missing file shows up as failed
// expectations on the song rather than as an error here.
FakeReply classicCountryPage(const std::string& name) {
    FakeReply reply;
    reply.body = test::readFile(test::sourceDir() / "tests/fixtures/song_sites/classic_country" / name).value_or("");
    reply.contentType = "text/html; charset=utf-8";
    return reply;
}

class ClassicCountryRepositoryTest : public ::testing::Test {
protected:
    template <typename T>
    static Task<T> wait(Task<T> task) {
        runUntilDone(task);
        return task;
    }
    // The index text has one song per line, as page name, title and artist parted by tabs.
    std::shared_ptr<ClassicCountryIndexStore> makeStore(const std::string& index) {
        auto assets = std::make_shared<MemoryAssetBundle>();
        assets->put("assets/sites/classic_country.txt", index);
        ClassicCountryIndexStore::Options options;
        options.client = std::make_shared<SoupHttpClient>();
        options.assets = assets;
        // The path is captured by value, so the callback doesn't depend on the fixture object.
        options.dataFolder = [folder = dir.path()] { return folder; };
        options.endpoints = endpoints();
        return std::make_shared<ClassicCountryIndexStore>(std::move(options));
    }
    SongSiteEndpoints endpoints() { return SongSiteEndpoints({{"classic_country", server.baseUrl()}}); }

    FakeHttpServer server;
    test::TempDir dir;
};

TEST_F(ClassicCountryRepositoryTest, SearchAnswersFromTheIndexWithoutWaitingForItsRefresh) {
    // The sitemap request is held open for good, so a search that waited for the refresh could not
    // finish.
    server.script("/V5nxhVw7.xml", {FakeReply::never()});
    auto store = makeStore(
        "red_river_valley_lyrics_chords\tRed River Valley\tTraditional\n"
        "river_road_lyrics\tRiver Road\tSam Singer\n"
        "wildwood_flower_lyrics_chords\tWildwood Flower\tThe Carter Family\n");
    ClassicCountryRepository repository(store, std::make_shared<SoupHttpClient>(), endpoints());

    // The padded, capitalised query matches two of the three rows. River Road comes first although
    // it is second in the index and later in the alphabet, so the order is neither of those.
    const auto found = wait(repository.search("  River ", 1, std::nullopt));
    ASSERT_FALSE(found.failed());
    ASSERT_EQ(found.result().size(), 2u);
    EXPECT_EQ(found.result()[0].title, "River Road");
    EXPECT_EQ(found.result()[0].artistName, "Sam Singer");
    EXPECT_EQ(found.result()[0].tabUrl, "https://www.classic-country-song-lyrics.com/river_road_lyrics.html");
    EXPECT_EQ(found.result()[0].type, "Chords");
    EXPECT_EQ(found.result()[1].title, "Red River Valley");
    EXPECT_NE(found.result()[0].id, found.result()[1].id);
    EXPECT_TRUE(store->refreshing());  // started, still waiting on the sitemap
    // The refresh's request may still be on its way to the server.
    EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return server.countFor("/V5nxhVw7.xml") == 1; }));

    // Both matches fit on page one, so page two is empty and not a repeat or a failure.
    EXPECT_TRUE(wait(repository.search("river", 2, std::nullopt)).result().empty());
    EXPECT_TRUE(wait(repository.search("nothing like it", 1, std::nullopt)).result().empty());
}

TEST_F(ClassicCountryRepositoryTest, AnEmptyIndexFindsNothing) {
    server.script("/V5nxhVw7.xml", {FakeReply::never()});
    ClassicCountryRepository repository(makeStore("# nothing yet\n"), std::make_shared<SoupHttpClient>(),
                                        endpoints());
    const auto found = wait(repository.search("river", 1, std::nullopt));
    ASSERT_FALSE(found.failed());
    EXPECT_TRUE(found.result().empty());
}

TEST_F(ClassicCountryRepositoryTest, FetchReadsTheCanonicalPageAndItsComposer) {
    server.script("/red_river_valley_lyrics_chords.html", {classicCountryPage("red_river_valley_lyrics_chords.html")});
    ClassicCountryRepository repository(makeStore(""), std::make_shared<SoupHttpClient>(), endpoints());
    // The address given has http, no www and a fragment; the song must report the https www form
    // without it.
    const auto task =
        wait(repository.fetchSong("http://classic-country-song-lyrics.com/red_river_valley_lyrics_chords.html#x"));
    ASSERT_FALSE(task.failed());
    const UGTabContent& song = task.result();
    EXPECT_EQ(song.pageUrl, "https://www.classic-country-song-lyrics.com/red_river_valley_lyrics_chords.html");
    EXPECT_EQ(song.songName, "Red River Valley");
    EXPECT_EQ(song.artistName, "Prairie Trio");
    EXPECT_TRUE(song.isChordPro);
    EXPECT_TRUE(song.hasChords);
    // rfind with position 0 can match only at the start, so this is a prefix test: the composer
    // line, a blank line, then the first chord.
    EXPECT_EQ(song.content.rfind("{composer: Ann Field & Tom Brook}\n\n[G]From", 0), 0u) << song.content;

    // The host is right but the page is not a song page. The count of zero below shows that the
    // link is refused before a request is made.
    const auto badLink = wait(repository.fetchSong("https://www.classic-country-song-lyrics.com/about-us.html"));
    ASSERT_TRUE(badLink.failed());
    EXPECT_THROW(badLink.result(), SitePageFormatError);
    EXPECT_EQ(server.countFor("/about-us.html"), 0);
}

}  // namespace
}  // namespace bramet
