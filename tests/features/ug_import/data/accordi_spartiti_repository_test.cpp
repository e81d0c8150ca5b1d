/*
 * Runs the repository through a real HTTP client against a local fake server, so the request, the
 * link handling and the page parsing are tested together. Each test scripts a path with a saved
 * page, drives the returned task to its end on the main loop, then checks both the parsed result
 * and what the server was asked. The server is shared by the steps of a test, so its request
 * counts add up within that test.
 */
#include "features/ug_import/data/repositories/accordi_spartiti_repository.hpp"

#include <gtest/gtest.h>

#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "support/fake_http_server.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using test::FakeHttpServer;
using test::FakeReply;

FakeReply page(const std::string& name) {
    FakeReply reply;
    reply.body = test::readFile(test::sourceDir() / "tests/fixtures/song_sites/accordi_e_spartiti" / name).value_or("");
    reply.contentType = "text/html; charset=utf-8";
    return reply;
}

class AccordiSpartitiRepositoryTest : public ::testing::Test {
protected:
    template <typename T>
    static Task<T> wait(Task<T> task) {
        runUntilDone(task);
        return task;
    }

    // Declared before the repository, whose initializer calls baseUrl(): members are built in
    // declaration order.
    FakeHttpServer server;
    AccordiSpartitiRepository repository{std::make_shared<SoupHttpClient>(),
                                         SongSiteEndpoints({{"accordi_e_spartiti", server.baseUrl()}})};
};

TEST_F(AccordiSpartitiRepositoryTest, SearchAsksTheRootPageOnceAndLaterPagesAreEmpty) {
    server.script("/", {page("search_vita.html")});
    const auto first = wait(repository.search("  la vita & co ", 1, std::nullopt));
    ASSERT_FALSE(first.failed());
    EXPECT_EQ(first.result().size(), 3u);
    ASSERT_EQ(server.countFor("/"), 1);
    // Outer spaces are trimmed but the inner ones stay, and the ampersand must travel escaped or
    // it would end the parameter.
    EXPECT_EQ(server.requests().back().queryValue("s"), "la vita & co");

    const auto second = wait(repository.search("vita", 2, std::nullopt));
    EXPECT_TRUE(second.result().empty());
    EXPECT_EQ(server.countFor("/"), 1);  // no request for page 2
}

TEST_F(AccordiSpartitiRepositoryTest, FetchReadsTheCanonicalPageThroughTheEndpoint) {
    server.script("/accordi/italiani/lucio-mare/la-vita-nuova/", {page("song_la_vita_nuova.html")});
    // Plain http, no www, two extra path segments and a query: all of it must be reduced to the
    // one scripted path.
    const auto task =
        wait(repository.fetchSong("http://accordiespartiti.it/accordi/italiani/lucio-mare/la-vita-nuova/x/y?z=1"));
    ASSERT_FALSE(task.failed());
    const UGTabContent& song = task.result();
    EXPECT_EQ(song.pageUrl, "https://www.accordiespartiti.it/accordi/italiani/lucio-mare/la-vita-nuova/");
    EXPECT_EQ(song.songName, "La vita nuova");
    EXPECT_EQ(song.artistName, "Lucio Mare");
    EXPECT_EQ(song.type, "Chords");
    EXPECT_TRUE(song.isChordPro);
    EXPECT_TRUE(song.hasChords);
    EXPECT_FALSE(song.tonalityName);
    // rfind with position 0 can match only at the start, so this reads as "begins with".
    EXPECT_EQ(song.content.rfind("[G]Sotto", 0), 0u);
}

TEST_F(AccordiSpartitiRepositoryTest, BadLinksAndBadPagesFailAsFormatErrors) {
    const auto badLink = wait(repository.fetchSong("https://www.accordiespartiti.it/spartiti/a/b/c/"));
    ASSERT_TRUE(badLink.failed());
    EXPECT_THROW(badLink.result(), SitePageFormatError);
    // The link is refused by its path, before a request is sent.
    EXPECT_EQ(server.requests().size(), 0u);

    server.script("/accordi/italiani/x/vuota/", {page("song_no_text.html")});
    const auto empty = wait(repository.fetchSong("https://www.accordiespartiti.it/accordi/italiani/x/vuota/"));
    ASSERT_TRUE(empty.failed());
    EXPECT_THROW(empty.result(), SitePageFormatError);
}

}  // namespace
}  // namespace bramet
