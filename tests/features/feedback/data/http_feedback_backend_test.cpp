/*
 * Runs the HTTP feedback backend against a scripted server and judges it by the requests that
 * arrive. A send fetches a token from "/session" and then PUTs the report under its id with that
 * token. A refusal with a stale-session code leads to one new token and one more PUT; other
 * failures reach the caller as FeedbackSendException. Several scripts hold fewer replies than
 * requests, so the tests count on the last reply being served again.
 */
#include "features/feedback/data/http_feedback_backend.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "support/fake_http_server.hpp"

namespace bramet {
namespace {

using test::FakeHttpServer;
using test::FakeReply;

const char* kId = "0c1d2e3f-4a5b-4c6d-8e7f-901a2b3c4d5e";

// Builds the same report on each call, which lets a test compare a received body with a fresh one.
// Its id also forms the last part of documentPath, so the two must stay in step.
FeedbackReport report() {
    FeedbackReport r;
    r.id = kId;
    r.kind = FeedbackKind::bug;
    r.message = "The metronome stops";
    r.appVersion = "0.1.0";
    r.buildNumber = "1";
    r.osVersion = "Debian 12";
    r.deviceModel = "linux desktop";
    r.locale = "en";
    r.createdAt = DateTime::fromMillisecondsSinceEpoch(1'700'000'000'000, true);
    return r;
}

FakeReply refusal(int status, const std::string& code) {
    FakeReply reply = FakeReply::json(R"({"error":{"code":")" + code + R"(","message":"no"}})");
    reply.status = status;
    return reply;
}

class HttpFeedbackBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The second token is different so that an unwanted or missing renewal would show in the
        // Authorization header.
        server.script("/session", {FakeReply::json(R"({"token":"t1"})"), FakeReply::json(R"({"token":"t2"})")});
    }
    // Sends and waits; true when the send went through.
    bool send(HttpFeedbackBackend& backend) {
        auto task = backend.send(report());
        runUntilDone(task);
        if (!task.failed()) return true;
        // result() rethrows the stored error, so each failed send in these tests is also checked
        // for its type.
        EXPECT_THROW(task.result(), FeedbackSendException);
        return false;
    }
    // Passes a base address ending in a slash and names the collection, while other tests give the
    // bare address alone. Both forms must reach the same documentPath.
    HttpFeedbackBackend backend(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        return HttpFeedbackBackend(client, server.baseUrl() + "/", "feedback", timeout);
    }

    FakeHttpServer server;
    std::shared_ptr<SoupHttpClient> client = std::make_shared<SoupHttpClient>();
    const std::string documentPath = std::string("/feedback/") + kId;
};

TEST_F(HttpFeedbackBackendTest, PutsTheDocumentWithTheSessionToken) {
    server.script(documentPath, {FakeReply::json("{}")});
    auto channel = backend();
    ASSERT_TRUE(send(channel));
    ASSERT_EQ(server.countFor("/session"), 1);
    ASSERT_EQ(server.countFor(documentPath), 1);
    const auto& put = server.requests().back();
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.header("Authorization"), std::optional<std::string>("Bearer t1"));
    EXPECT_EQ(put.body, report().toMap().dump());

    // The session outlives a send: the next one signs in no more.
    ASSERT_TRUE(send(channel));
    EXPECT_EQ(server.countFor("/session"), 1);
    EXPECT_EQ(server.countFor(documentPath), 2);
}

TEST_F(HttpFeedbackBackendTest, EachStaleCodeRenewsTheSessionOnce) {
    const char* codes[] = {"permission-denied", "unauthenticated", "user-token-expired",
                           "user-not-found",    "user-disabled",   "invalid-user-token"};
    for (const char* code : codes) {
        FakeHttpServer collector;
        collector.script("/session", {FakeReply::json(R"({"token":"old"})"), FakeReply::json(R"({"token":"new"})")});
        // The first PUT is refused and the second accepted. Status 400 is the same for each code,
        // so it is the code in the body that has to trigger the renewal.
        collector.script(documentPath, {refusal(400, code), FakeReply::json("{}")});
        HttpFeedbackBackend channel(client, collector.baseUrl());
        EXPECT_TRUE(send(channel)) << code;
        EXPECT_EQ(collector.countFor("/session"), 2) << code;
        EXPECT_EQ(collector.countFor(documentPath), 2) << code;
        EXPECT_EQ(collector.requests().back().header("Authorization"), std::optional<std::string>("Bearer new")) << code;
    }
}

TEST_F(HttpFeedbackBackendTest, FailuresWithoutRenewal) {
    struct Case {
        const char* name;
        std::vector<FakeReply> replies;
        int puts;
    };
    // The number is the count of PUTs expected. In the last case one scripted refusal answers both
    // the first try and the retry, and a count of 2 shows that no third try follows.
    std::vector<Case> cases;
    cases.push_back({"a server error is no stale session", {refusal(503, "unavailable")}, 1});
    cases.push_back({"a bare 500 names no stale code", {FakeReply::withStatus(500)}, 1});
    cases.push_back({"a second refusal ends it", {refusal(403, "permission-denied")}, 2});
    for (auto& c : cases) {
        FakeHttpServer collector;
        collector.script("/session", {FakeReply::json(R"({"token":"a"})")});
        collector.script(documentPath, c.replies);
        HttpFeedbackBackend channel(client, collector.baseUrl());
        EXPECT_FALSE(send(channel)) << c.name;
        EXPECT_EQ(collector.countFor(documentPath), c.puts) << c.name;
    }
}

TEST_F(HttpFeedbackBackendTest, RefusedSignInAndAStallFail) {
    {
        FakeHttpServer collector;
        collector.script("/session", {FakeReply::withStatus(403)});
        HttpFeedbackBackend channel(client, collector.baseUrl());
        EXPECT_FALSE(send(channel));
        // Without a token the report must not leave at all.
        EXPECT_EQ(collector.countFor(documentPath), 0);
    }
    // Sign-in still works here, and it is the PUT that gets no answer. The 150 ms limit has to
    // turn the stall into a failure; the helper's usual 5000 ms would just make the test slow.
    server.script(documentPath, {FakeReply::never()});
    auto channel = backend(std::chrono::milliseconds(150));
    EXPECT_FALSE(send(channel));
}

}  // namespace
}  // namespace bramet
