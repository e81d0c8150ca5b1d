/*
 * Checks the repository's search, song fetch and failure kinds with a real HTTP client pointed at
 * a local fake server. A test scripts a reply for a path, waits for the task on the main loop, and
 * compares the parsed song or the exception with what the saved page holds. The failure tests
 * matter most to callers: they pin down which kind and which status each combination of page body
 * and HTTP status gives.
 */
#include "features/ug_import/data/repositories/chordie_repository.hpp"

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

FakeReply chordiePage(const std::string& name, int status = 200) {
    FakeReply reply;
    reply.status = status;
    reply.body = test::readFile(test::sourceDir() / "tests/fixtures/song_sites/chordie" / name).value_or("");
    reply.contentType = "text/html; charset=utf-8";
    return reply;
}

class ChordieRepositoryTest : public ::testing::Test {
protected:
    // Takes the task over, runs the main loop until it ends and hands it back, so a test can ask
    // failed() first and then result(), which rethrows a failure.
    template <typename T>
    static Task<T> wait(Task<T> task) {
        runUntilDone(task);
        return task;
    }

    FakeHttpServer server;
    ChordieRepository repository{std::make_shared<SoupHttpClient>(), SongSiteEndpoints({{"chordie", server.baseUrl()}})};
};

TEST_F(ChordieRepositoryTest, SearchSendsTheTrimmedQueryAndTheOffsetOfThePage) {
    server.script("/result.php", {chordiePage("search_river.html")});
    const auto first = wait(repository.search("  shady river & co ", 1, std::nullopt));
    ASSERT_FALSE(first.failed());
    EXPECT_EQ(first.result().size(), 3u);
    const auto& request = server.requests().back();
    EXPECT_EQ(request.queryValue("q"), "shady river & co");
    EXPECT_EQ(request.queryValue("mode"), "song");
    EXPECT_EQ(request.queryValue("size"), "20");
    // The offset is (page - 1) * size: page 1 gives 0, and page 3 below gives 2 * 20 = 40.
    EXPECT_EQ(request.queryValue("from"), "0");

    const auto third = wait(repository.search("river", 3, std::nullopt));
    ASSERT_FALSE(third.failed());
    EXPECT_EQ(server.requests().back().queryValue("from"), "40");
    EXPECT_EQ(server.countFor("/result.php"), 2);
}

TEST_F(ChordieRepositoryTest, FetchReadsTheCanonicalPageThroughTheEndpoint) {
    server.script("/source-songs/1001/", {chordiePage("song_shady_river.html")});
    // The link sits inside other text and lacks www and the final slash; the song number is what
    // has to survive into the canonical address.
    const auto task = wait(repository.fetchSong("look: http://chordie.com/source-songs/1001?ref=feed"));
    ASSERT_FALSE(task.failed());
    const UGTabContent& song = task.result();
    EXPECT_EQ(song.pageUrl, "https://www.chordie.com/source-songs/1001/");
    EXPECT_EQ(song.songName, "Shady River");
    EXPECT_EQ(song.artistName, "The Porch Pickers");
    EXPECT_EQ(song.type, "Chords");
    EXPECT_TRUE(song.isChordPro);
    EXPECT_TRUE(song.hasChords);
    EXPECT_FALSE(song.tonalityName);
    EXPECT_FALSE(song.capo);
    EXPECT_EQ(song.content.rfind("{c: Intro}\nChorus\n[G]Down", 0), 0u);
}

TEST_F(ChordieRepositoryTest, FailuresSayWhatKindTheyAre) {
    // The number alone does not make a song link: this path has one too, but under another
    // section.
    const auto badLink = wait(repository.fetchSong("https://www.chordie.com/forum/1001/"));
    ASSERT_TRUE(badLink.failed());
    EXPECT_THROW(badLink.result(), SitePageFormatError);
    EXPECT_EQ(server.requests().size(), 0u);

    struct Case { const char* path; FakeReply reply; UgImportFailure failure; std::optional<int> status; };
    // The removed notice decides the failure even behind an error status. The two search_empty
    // rows share one body without that notice, so there the status decides: 404 means a changed
    // structure, 503 an unavailable site.
    const Case cases[] = {
        // The removed-song notice behind an error status names the status.
        {"/source-songs/1002/", chordiePage("song_removed.html", 451), UgImportFailure::songRemoved, 451},
        // Behind 200, the page without sheet says the same without one.
        {"/source-songs/1003/", chordiePage("song_removed.html"), UgImportFailure::songRemoved, std::nullopt},
        {"/source-songs/1004/", chordiePage("search_empty.html", 404), UgImportFailure::structureChanged, 404},
        {"/source-songs/1005/", chordiePage("search_empty.html", 503), UgImportFailure::siteUnavailable, 503},
    };
    for (const auto& c : cases) {
        server.script(c.path, {c.reply});
        const auto task = wait(repository.fetchSong(std::string("https://www.chordie.com") + c.path));
        ASSERT_TRUE(task.failed()) << c.path;
        // EXPECT_THROW could check only the type; catching the exception gives access to its kind
        // and status. An exception of another type leaves the test body and is reported as a
        // failure.
        try {
            task.result();
        } catch (const UgImportException& e) {
            EXPECT_EQ(e.failure(), c.failure) << c.path;
            EXPECT_EQ(e.statusCode(), c.status) << c.path;
        }
    }
}

// 1.8 MB of nested elements (under the page cap) once gave no answer for
// minutes; the page is refused as unreadable, as a page of another shape is.
TEST_F(ChordieRepositoryTest, ADeeplyNestedPageIsRefusedAsUnreadable) {
    // The tags are balanced, so depth is the only unusual thing: 200,000 * 5 bytes of opening
    // tags, one character, and 200,000 * 6 bytes of closing tags make 2,200,001 bytes.
    FakeReply deep;
    deep.contentType = "text/html; charset=utf-8";
    for (int i = 0; i < 200'000; ++i) deep.body += "<div>";
    deep.body += "x";
    for (int i = 0; i < 200'000; ++i) deep.body += "</div>";
    server.script("/source-songs/1006/", {deep});
    const auto task = wait(repository.fetchSong("https://www.chordie.com/source-songs/1006/"));
    ASSERT_TRUE(task.failed());
    EXPECT_THROW(task.result(), SitePageFormatError);
}

}  // namespace
}  // namespace bramet
