/*
 * Checks plain GET requests of SoupHttpClient against a local fake server. A test scripts replies
 * by path, fetch() runs the main loop until the request's task has ended, and the test then
 * compares the response with what the server recorded. An answer with any of the statuses used
 * here, 503 and 404 included, is a finished task; transport trouble fails the task, and
 * errorKindOf() reads the kind from the exception that result() throws.
 */
#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "support/fake_http_server.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace bramet {
namespace {

using test::FakeHttpServer;
using test::FakeReply;

// Runs one request to the end and hands back its task.
Task<HttpResponse> fetch(HttpClient& client, HttpRequest request) {
    auto task = client.get(std::move(request));
    runUntilDone(task);
    return task;
}

// result() is called for its exception. ADD_FAILURE marks the test as failed but does not leave
// the function, so a value must still be returned; a case that expects `client` therefore cannot
// pass by way of this last line.
HttpErrorKind errorKindOf(const Task<HttpResponse>& task) {
    try {
        task.result();
    } catch (const HttpError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "request did not fail";
    return HttpErrorKind::client;
}

TEST(SoupHttpClientTest, ReturnsStatusHeadersAndBodyAndSendsHeaders) {
    FakeHttpServer server;
    server.script("/data", {FakeReply::json(R"({"a":1})")});
    server.script("/missing", {FakeReply::withStatus(503, {{"Retry-After", "7"}})});
    SoupHttpClient client;

    auto ok = fetch(client, {.url = server.baseUrl() + "/data?x=1%202", .headers = {{"User-Agent", "Bramet/1.0 ( test )"}}});
    ASSERT_FALSE(ok.failed());
    EXPECT_EQ(ok.result().status, 200);
    EXPECT_EQ(ok.result().body, R"({"a":1})");
    EXPECT_EQ(ok.result().header("content-type"), "application/json");
    ASSERT_EQ(server.requests().size(), 1u);
    // The %20 of the address reaches the server as one space. Encoding the address a second time
    // would send %2520, and the value would read "1%202".
    EXPECT_EQ(server.requests()[0].queryValue("x"), "1 2");
    EXPECT_EQ(server.requests()[0].header("user-agent"), "Bramet/1.0 ( test )");

    auto busy = fetch(client, {.url = server.baseUrl() + "/missing"});
    ASSERT_FALSE(busy.failed());
    EXPECT_EQ(busy.result().status, 503);
    EXPECT_EQ(busy.result().header("Retry-After"), "7");

    // A path without a script is answered with 404 by the fake server.
    auto unknown = fetch(client, {.url = server.baseUrl() + "/nowhere"});
    EXPECT_EQ(unknown.result().status, 404);
}

// Callers on several threads at once share one warm-up and all return;
// requests still work after it.
TEST(SoupHttpClientTest, TheWarmUpIsSharedByEveryCallerAndRequestsWorkAfterIt) {
    FakeHttpServer server;
    server.script("/data", {FakeReply::json(R"({"a":1})")});
    SoupHttpClient client;
    std::vector<std::thread> callers;
    for (int k = 0; k < 4; ++k) callers.emplace_back([] { SoupHttpClient::warmUp(); });
    for (std::thread& t : callers) t.join();
    // A fifth call, after the shared warm-up has ended, must return as well.
    SoupHttpClient::warmUp();

    auto ok = fetch(client, {.url = server.baseUrl() + "/data"});
    ASSERT_FALSE(ok.failed());
    EXPECT_EQ(ok.result().status, 200);
    EXPECT_EQ(ok.result().body, R"({"a":1})");
}

TEST(SoupHttpClientTest, DropsBodiesAboveTheCap) {
    FakeHttpServer server;
    server.script("/big", {FakeReply::json(std::string(300000, 'x'))});
    SoupHttpClient client;
    // A body over the cap is dropped whole and flagged, not cut to its first 1000 bytes, so half a
    // document cannot pass for a full one.
    auto task = fetch(client, {.url = server.baseUrl() + "/big", .maxBodyBytes = 1000});
    ASSERT_FALSE(task.failed());
    EXPECT_TRUE(task.result().bodyTooLarge);
    EXPECT_TRUE(task.result().body.empty());

    // The cap is inclusive: 300000 bytes fit a cap of 300000.
    auto fits = fetch(client, {.url = server.baseUrl() + "/big", .maxBodyBytes = 300000});
    EXPECT_FALSE(fits.result().bodyTooLarge);
    EXPECT_EQ(fits.result().body.size(), 300000u);
}

TEST(SoupHttpClientTest, ClassifiesTransportFailures) {
    // The server is destroyed at the end of the block, so its address is well formed but nothing
    // listens there and the connection is refused.
    std::string closedBase;
    {
        FakeHttpServer gone;
        closedBase = gone.baseUrl();
    }
    SoupHttpClient client;
    EXPECT_EQ(errorKindOf(fetch(client, {.url = closedBase + "/x"})), HttpErrorKind::socket);
    // A scheme other than HTTP is a `client` error; no connection is needed to find that out.
    EXPECT_EQ(errorKindOf(fetch(client, {.url = "ftp://127.0.0.1/x"})), HttpErrorKind::client);

    FakeHttpServer server;
    server.script("/slow", {FakeReply::never()});
    auto slow = fetch(client, {.url = server.baseUrl() + "/slow", .timeout = std::chrono::milliseconds(50)});
    EXPECT_EQ(errorKindOf(slow), HttpErrorKind::timeout);
}

TEST(SoupHttpClientTest, FollowsOnlyAcceptedRedirects) {
    FakeHttpServer server;
    server.script("/moved", {FakeReply::withStatus(302, {{"Location", "/target"}})});
    server.script("/target", {FakeReply::jpeg()});
    SoupHttpClient client;

    auto followed = fetch(client, {.url = server.baseUrl() + "/moved"});
    EXPECT_EQ(followed.result().status, 200);
    EXPECT_EQ(followed.result().body, FakeHttpServer::tinyJpeg());
    // The response carries the address it finally came from, made absolute from the relative
    // Location.
    EXPECT_EQ(followed.result().url, server.baseUrl() + "/target");

    // A refused redirect is handed back as the 302 itself. The count for /target stays at 1, from
    // the request followed above.
    auto refused = fetch(client, {.url = server.baseUrl() + "/moved",
                                  .allowRedirect = [](std::string_view) { return false; }});
    EXPECT_EQ(refused.result().status, 302);
    EXPECT_EQ(server.countFor("/target"), 1);
}

}  // namespace
}  // namespace bramet
