#include "features/ug_import/data/repositories/worship_together_repository.hpp"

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

// Wraps a fixture file as an HTML reply. A file that cannot be read becomes an empty body with no
// message here, so the trouble first shows in what the test expects of the song.
FakeReply worshipPage(const std::string& name) {
    FakeReply reply;
    reply.body = test::readFile(test::sourceDir() / "tests/fixtures/song_sites/worship_together" / name).value_or("");
    reply.contentType = "text/html; charset=utf-8";
    return reply;
}

// Answers every read with the text it was given, and remembers the addresses.
class CannedReader final : public SitePageReader {
public:
    // The address is moved into the list because the parameter is already this call's own copy.
    // The answer is a member, so co_return copies it and a second read would get the same text
    // again.
    Task<std::string> read(std::string url) override {
        urls.push_back(std::move(url));
        co_return answer;
    }
    void cancel() override {}
    // An empty JSON list is a valid answer with no hits, so a test that sets nothing gets an empty
    // search and not a format error.
    std::string answer = "[]";
    std::vector<std::string> urls;
};

TEST(WorshipTogetherRepositoryRules, AllowsOnlyTheSitesHostsOverHttps) {
    // The host is compared without regard to case and has to be the listed name itself or end in
    // it after a dot. So a.b.cludo.com passes, while evilworshiptogether.com only shares the
    // ending and worshiptogether.com.evil.org only the beginning. A user part is refused even in
    // front of the right host.
    const std::pair<const char*, bool> cases[] = {
        {"https://www.worshiptogether.com/search-results/#?x", true},
        {"https://WorshipTogether.COM/", true},
        {"https://a.b.cludo.com/script.js", true},
        {"https://code.jquery.com/jquery.min.js", true},
        {"https://stackpath.bootstrapcdn.com/bootstrap.css", true},
        {"https://www.worshiptogether.com:8443/", true},  // the port is not checked
        {"http://www.worshiptogether.com/", false},
        {"https://user@www.worshiptogether.com/", false},
        {"https://user:pw@www.worshiptogether.com/", false},
        {"https://evilworshiptogether.com/", false},
        {"https://worshiptogether.com.evil.org/", false},
        {"https://jquery.com/", false},  // only the code host
        {"https://example.org/?u=https://www.worshiptogether.com/", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(WorshipTogetherRepository::allows(url), allowed) << url;
}

TEST(WorshipTogetherRepositoryRules, TheSearchAddressCarriesTheQueryInItsFragment) {
    // The query is trimmed at both ends and its inner space becomes %20. A fragment is not sent in
    // an HTTP request, so the words are visible only to script running in the loaded page; a plain
    // GET of this address would not carry them.
    EXPECT_EQ(WorshipTogetherRepository::searchUrl(" river song ", 2),
              "https://www.worshiptogether.com/search-results/#?cludoquery=river%20song&cludoCategory=Songs&cludopage=2");
    // The unescaped marks are those of JavaScript's encodeURIComponent. Escaping works on UTF-8
    // bytes, so è, stored as C3 A8, turns into two escapes, and & = # are escaped so that a query
    // cannot add parameters of its own.
    EXPECT_EQ(WorshipTogetherRepository::encodeUriComponent("a-_.!~*'()&=#+/?%è"),
              "a-_.!~*'()%26%3D%23%2B%2F%3F%25%C3%A8");
}

TEST(WorshipTogetherRepositoryRules, HitsBecomeResultsAndOnlySongLinksOfTheSiteAreKept) {
    // Ten elements go in and four come out. A foreign host, an album path and a missing address
    // each drop one hit, and elements that are no objects are passed over without failing the
    // whole list.
    const auto results = WorshipTogetherRepository::parseSearchResults(R"([
        {"url":"https://www.worshiptogether.com/songs/river-song/","title":" River Song ",
         "heading":"River Song - Sam Lowell, Dana Brooks"},
        {"url":"https://www.worshiptogether.com/songs/quiet-water/","title":"","heading":"Quiet Water - Dana Brooks"},
        {"url":"https://www.worshiptogether.com/songs/plain/","title":"Plain","heading":"Another heading"},
        {"url":"https://evil.example/songs/river-song/","title":"Elsewhere","heading":"x"},
        {"url":"https://www.worshiptogether.com/albums/river/","title":"Album","heading":"x"},
        {"title":"No address"},
        "a text", 7, null,
        {"url":"https://www.worshiptogether.com/songs/river-song/","title":"River Song","heading":"River Song"}
    ])");
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].title, "River Song");
    // The artist is what follows the title and " - " in the heading, cut at the first comma: "Sam
    // Lowell, Dana Brooks" gives "Sam Lowell".
    EXPECT_EQ(results[0].artistName, "Sam Lowell");
    EXPECT_EQ(results[0].tabUrl, "https://www.worshiptogether.com/songs/river-song/");
    EXPECT_EQ(results[0].type, "Chords");
    EXPECT_FALSE(results[0].isAcoustic);
    EXPECT_FALSE(results[0].version || results[0].rating || results[0].votes);
    EXPECT_EQ(results[1].title, "Quiet Water - Dana Brooks");  // an empty title takes the heading
    EXPECT_EQ(results[1].artistName, "Dana Brooks");
    EXPECT_EQ(results[2].artistName, "");  // neither the title in front nor " - "
    EXPECT_EQ(results[3].artistName, "");
    // The two hits differ in heading and artist, so the id must not depend on either.
    EXPECT_EQ(results[3].id, results[0].id);  // duplicates stay, with the same id
    EXPECT_NE(results[1].id, results[0].id);

    EXPECT_TRUE(WorshipTogetherRepository::parseSearchResults("[]").empty());
}

TEST(WorshipTogetherRepositoryRules, ReaderTextThatIsNoListIsAFormatError) {
    // The second text is valid JSON, but a string that merely contains a list; the top level
    // itself has to be the list.
    for (const char* text : {"{}", "\"[]\"", "[1,", "", "<html>"}) {
        EXPECT_THROW(WorshipTogetherRepository::parseSearchResults(text), SitePageFormatError) << text;
    }
    // The spaces alone reach the limit and the brackets put the text two bytes over it. It is
    // still a well-formed empty list, so nothing but its size can make it fail.
    const std::string huge = "[" + std::string(WorshipTogetherRepository::kMaxResultsBytes, ' ') + "]";
    try {
        WorshipTogetherRepository::parseSearchResults(huge);
        ADD_FAILURE();
    } catch (const UgImportException& e) {
        EXPECT_EQ(e.failure(), UgImportFailure::structureChanged);
    }
}

class WorshipTogetherRepositoryTest : public ::testing::Test {
protected:
    // Runs the main loop until the task is done and hands the task back, not its value, so that a
    // test can look at a failure as well as at a result.
    template <typename T>
    static Task<T> wait(Task<T> task) {
        runUntilDone(task);
        return task;
    }

    // Must stay declared before the repository: members are built in order, and the repository's
    // initializer asks the server for its base address.
    FakeHttpServer server;
    // Shared with the repository, so a test can set the answer or read the addresses after the
    // repository has been built.
    std::shared_ptr<CannedReader> reader = std::make_shared<CannedReader>();
    WorshipTogetherRepository repository{reader, std::make_shared<SoupHttpClient>(),
                                         SongSiteEndpoints({{"worship_together", server.baseUrl()}})};
};

TEST_F(WorshipTogetherRepositoryTest, SearchReadsTheSearchPageThroughTheReader) {
    reader->answer = R"([{"url":"https://www.worshiptogether.com/songs/river-song/","title":"River Song",
                          "heading":"River Song - Sam Lowell"}])";
    // The type filter "Tabs" leaves no trace: the address still asks for the category Songs, and
    // the hit comes back.
    const auto task = wait(repository.search("river song", 1, std::string("Tabs")));
    ASSERT_FALSE(task.failed());
    ASSERT_EQ(task.result().size(), 1u);
    EXPECT_EQ(task.result()[0].artistName, "Sam Lowell");
    // The reader gets the site's own address; moving it to the fake is the reader's business.
    ASSERT_EQ(reader->urls.size(), 1u);
    EXPECT_EQ(reader->urls[0],
              "https://www.worshiptogether.com/search-results/#?cludoquery=river%20song&cludoCategory=Songs&cludopage=1");
    // Search goes through the reader alone, so the HTTP client must not have sent anything.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(WorshipTogetherRepositoryTest, FetchReadsTheSongPageWithKeyAndTempo) {
    server.script("/songs/River-Song/", {worshipPage("song_river_song.html")});
    // The link is picked out of free text and rebuilt: www and the closing slash are added, ?ref=1
    // is dropped and the capitals of the path stay. The scripted path has to match that rebuilt
    // form, or the fake server would not find its reply.
    const auto task = wait(repository.fetchSong("look: https://worshiptogether.com/songs/River-Song?ref=1"));
    ASSERT_FALSE(task.failed());
    const UGTabContent& song = task.result();
    EXPECT_EQ(song.pageUrl, "https://www.worshiptogether.com/songs/River-Song/");
    EXPECT_EQ(song.songName, "River Song");
    EXPECT_EQ(song.artistName, "Sam Lowell");
    EXPECT_EQ(song.tonalityName, std::optional<std::string>("G"));
    EXPECT_EQ(song.bpm, std::optional<int>(72));
    EXPECT_EQ(song.type, "Chords");
    EXPECT_TRUE(song.isChordPro);
    EXPECT_TRUE(song.hasChords);
    EXPECT_FALSE(song.capo);
    EXPECT_FALSE(song.username);
    // rfind with position 0 tests only the start of the string, so this is a prefix check and the
    // rest of the song is left open.
    EXPECT_EQ(song.content.rfind("{c: Verse 1}\n[G]Morning [D]light", 0), 0u) << song.content;
}

TEST_F(WorshipTogetherRepositoryTest, BadLinksAndBadPagesFail) {
    const auto badLink = wait(repository.fetchSong("https://www.worshiptogether.com/albums/river/"));
    ASSERT_TRUE(badLink.failed());
    try {
        // Asking a failed task for its result throws the stored exception, which is how the tests
        // get at its type and text.
        badLink.result();
        ADD_FAILURE();
    } catch (const SitePageFormatError& e) {
        EXPECT_STREQ(e.what(), "Link di WorshipTogether non valido");
    }
    // The link is judged before any request goes out.
    EXPECT_TRUE(server.requests().empty());

    server.script("/songs/empty/", {worshipPage("song_empty.html")});
    const auto empty = wait(repository.fetchSong("https://www.worshiptogether.com/songs/empty/"));
    ASSERT_TRUE(empty.failed());
    EXPECT_THROW(empty.result(), SitePageFormatError);

    // The same body as before with another status, so the different outcome can come only from the
    // 404, which is kept in the exception for the caller.
    FakeReply gone = worshipPage("song_empty.html");
    gone.status = 404;
    server.script("/songs/gone/", {gone});
    const auto missing = wait(repository.fetchSong("https://www.worshiptogether.com/songs/gone/"));
    ASSERT_TRUE(missing.failed());
    try {
        missing.result();
        ADD_FAILURE();
    } catch (const UgImportException& e) {
        EXPECT_EQ(e.failure(), UgImportFailure::structureChanged);
        EXPECT_EQ(e.statusCode(), std::optional<int>(404));
    }
}

}  // namespace
}  // namespace bramet
