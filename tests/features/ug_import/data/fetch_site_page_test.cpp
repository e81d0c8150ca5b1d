/*
 * Checks how one song-site page is fetched over HTTP: decoding the body to UTF-8, turning bad
 * statuses and transport trouble into import failures, and following redirects only inside the
 * site. The fixture pairs a fake server with a real client; a test scripts a path, fetches it with
 * the loop running, and reads either the text or the failure held by the finished task. The
 * redirect rule is tested twice, once as a plain function over address pairs and once through real
 * replies.
 */
#include "features/ug_import/data/services/fetch_site_page.hpp"

#include <gtest/gtest.h>

#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "support/fake_http_server.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeReply;

FakeReply sitePageHtml(std::string body, std::string contentType = "text/html", int status = 200) {
    FakeReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

class FetchSitePageTest : public ::testing::Test {
protected:
    // The Italian label names what was being fetched, and it comes back in the failure detail when
    // the page doesn't arrive in time.
    Task<std::string> fetch(const std::string& path, SitePageOptions options = {}) {
        auto task = fetchSitePage(client, server.baseUrl() + path, "la pagina del brano", std::move(options));
        runUntilDone(task);
        return task;
    }
    // Reading the result rethrows what the task holds, and the exception is returned as a copy. If
    // the task succeeded, the code falls through to the recorded failure and a placeholder, so the
    // caller can go on. An exception of another type is not caught and ends the test.
    static UgImportException failureOf(const Task<std::string>& task) {
        EXPECT_TRUE(task.failed());
        try {
            task.result();
        } catch (const UgImportException& e) {
            return e;
        }
        ADD_FAILURE() << "not an import failure";
        return UgImportException(UgImportFailure::unknown);
    }

    // Members are destroyed in reverse order, so the client goes first, while the server is still
    // up.
    FakeHttpServer server;
    SoupHttpClient client;
};

TEST_F(FetchSitePageTest, AsksForHtmlAndReadsTheBodyInItsDeclaredCharset) {
    struct Case { const char* path; std::string body; std::string type; std::string text; };
    // Byte e9 is é in both ISO-8859-1 and windows-1252, and 80 is the euro sign only in the
    // latter. A charset in the header or in the page's meta tag is honoured. With neither, the two
    // invalid bytes of /bad each become one U+FFFD.
    const Case cases[] = {
        {"/utf8", "caf\xc3\xa9", "text/html; charset=utf-8", "café"},
        {"/bad", "caf\xe9 \xff", "text/html", "caf\uFFFD \uFFFD"},  // undeclared: replaced, never fails
        {"/latin1", "caf\xe9", "text/html; charset=ISO-8859-1", "café"},
        {"/meta", "<meta charset=\"windows-1252\"><p>caf\xe9 \x80</p>", "text/html",
         "<meta charset=\"windows-1252\"><p>café €</p>"},
    };
    for (const auto& c : cases) {
        server.script(c.path, {sitePageHtml(c.body, c.type)});
        const auto task = fetch(c.path);
        ASSERT_FALSE(task.failed()) << c.path;
        EXPECT_EQ(task.result(), c.text) << c.path;
    }
    const auto& request = server.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("Accept"), std::optional<std::string>("text/html"));
}

TEST_F(FetchSitePageTest, StatusesFailByTheirKindAfterTellingOnError) {
    struct Case { int status; std::string code; };
    // The code is the failure kind, a colon and the status. 403 and 429 both count as blocked, 404
    // means that the site's structure changed, and the two 5xx statuses mean that it is
    // unavailable.
    const Case cases[] = {{404, "structureChanged:404"}, {403, "blocked:403"}, {429, "blocked:429"},
                          {503, "siteUnavailable:503"}, {500, "siteUnavailable:500"}};
    for (const auto& c : cases) {
        const std::string path = "/status" + std::to_string(c.status);
        server.script(path, {sitePageHtml("<p>errore</p>", "text/html", c.status)});
        std::vector<std::pair<int, std::string>> told;
        // This callback returns normally, so the failure drawn from the status still stands. It
        // must have been told once, with the status and the whole body.
        const auto task = fetch(path, {.onError = [&](int status, const std::string& body) { told.emplace_back(status, body); }});
        const auto e = failureOf(task);
        EXPECT_EQ(e.code(), c.code);
        EXPECT_FALSE(e.detail());
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], std::make_pair(c.status, std::string("<p>errore</p>")));
    }
}

TEST_F(FetchSitePageTest, WhatOnErrorThrowsFailsTheFetchInstead) {
    server.script("/removed", {sitePageHtml("rimosso", "text/html", 451)});
    // An exception from the callback replaces the one the status would have given, which lets a
    // caller give a status its own meaning.
    const auto task = fetch("/removed", {.onError = [](int, const std::string&) {
                                             throw UgImportException(UgImportFailure::songRemoved);
                                         }});
    EXPECT_EQ(failureOf(task).failure(), UgImportFailure::songRemoved);
}

TEST_F(FetchSitePageTest, TransportFailures) {
    // A refused connection: a port nobody listens on any more.
    std::string closedUrl;
    {
        // The server lives only inside this block. Its address is kept after it has gone, so the
        // connection is refused.
        FakeHttpServer gone;
        closedUrl = gone.baseUrl() + "/x";
    }
    // Called directly because the fixture's fetch puts the running server's address in front of
    // the path.
    auto refused = fetchSitePage(client, closedUrl, "la ricerca");
    runUntilDone(refused);
    EXPECT_EQ(failureOf(refused).code(), "offline");

    server.script("/hang", {FakeReply::never()});
    // The short limit keeps the test quick. No status ever arrived, so the code has no number
    // after it.
    const auto late = failureOf(fetch("/hang", {.timeout = 150ms}));
    EXPECT_EQ(late.code(), "siteUnavailable");
    EXPECT_EQ(late.detail(), std::optional<std::string>("la pagina del brano non è arrivata"));

    server.script("/huge", {sitePageHtml(std::string(5000, 'x'))});
    // A body of 5000 bytes against a limit of 1000 fails the fetch; it is not cut down and
    // returned as the page.
    EXPECT_EQ(failureOf(fetch("/huge", {.maxBodyBytes = 1000})).failure(), UgImportFailure::siteUnavailable);
}

// A song-site page that redirects off its site is not followed there: the
// app would read whatever the other host serves as the song.
TEST(SitePageRedirectTest, OnlyRedirectsWithinTheSiteAreFollowed) {
    struct Case {
        const char* from;
        const char* to;
        bool followed;
    };
    // The bare host and its www form count as one site, and http may move up to https but not back
    // down. A host that merely starts with the site's name, a user name in the address or another
    // scheme all leave the site. For a literal address the port counts too, so 8080 to 8081 is
    // refused, and localhost is not the same as 127.0.0.1.
    const Case cases[] = {
        {"https://www.chordie.com/song.php?x=1", "https://www.chordie.com/chord.pere/x", true},
        {"http://www.chordie.com/a", "https://www.chordie.com/a", true},
        {"https://chordie.com/a", "https://www.chordie.com/a", true},
        {"https://www.chordie.com/a", "https://evil.example/a", false},
        {"https://www.chordie.com/a", "https://chordie.com.evil.example/a", false},
        {"https://www.chordie.com/a", "https://www.worshiptogether.com/a", false},
        {"https://www.chordie.com/a", "http://www.chordie.com/a", false},
        {"https://www.chordie.com/a", "https://user@www.chordie.com/a", false},
        {"https://www.chordie.com/a", "ftp://www.chordie.com/a", false},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", true},
        {"http://127.0.0.1:8080/a", "http://localhost:8080/b", false},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8081/b", false},
    };
    for (const auto& c : cases) EXPECT_EQ(sitePageRedirectStays(c.from, c.to), c.followed) << c.from << " -> " << c.to;
}

TEST_F(FetchSitePageTest, ARedirectToAnotherHostIsNotFollowed) {
    FakeHttpServer elsewhere;
    elsewhere.script("/song", {html("<p>not the song</p>")});
    server.script("/moved", {FakeReply::withStatus(302, {{"Location", elsewhere.baseUrl() + "/song"}})});
    const auto task = fetch("/moved");
    // The redirect reply itself becomes the failure, with its own status.
    EXPECT_EQ(failureOf(task).statusCode(), 302);
    EXPECT_EQ(elsewhere.requests().size(), 0u) << "the other host was never asked";

    // The counterpart: the same kind of reply pointing back to the first server is followed, and
    // the final body is returned.
    server.script("/here", {FakeReply::withStatus(301, {{"Location", server.baseUrl() + "/song"}})});
    server.script("/song", {html("<p>the song</p>")});
    const auto within = fetch("/here");
    ASSERT_FALSE(within.failed());
    EXPECT_EQ(within.result(), "<p>the song</p>");
}

}  // namespace
}  // namespace bramet
