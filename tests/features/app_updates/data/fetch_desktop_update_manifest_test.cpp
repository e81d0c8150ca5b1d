/*
 * Fetches the update manifest from a local fake server and checks which replies give text and
 * which fail. Each fetch runs the main loop until its task is done, then turns the result or the
 * HTTP error into one value to compare. The client may be given by the caller or left out.
 */
#include "features/app_updates/data/fetch_desktop_update_manifest.hpp"

#include <gtest/gtest.h>

#include "core/data/network/http_client.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "support/fake_http_server.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeReply;

// On success the text is set and the error is empty; on failure it is the other way round.
struct Outcome {
    std::optional<std::string> text;
    std::string error;
};

// The short time-out keeps the stalled reply from holding up the test. An exception other than
// HttpError is not caught and fails the test.
Outcome fetchFrom(FakeHttpServer& server, FakeReply reply, std::shared_ptr<HttpClient> client = nullptr) {
    server.script("/version.json", {std::move(reply)});
    auto task = fetchDesktopUpdateManifest({.client = client, .url = server.baseUrl() + "/version.json", .timeout = 300ms});
    EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return task.done(); }));
    try {
        return {task.result(), ""};
    } catch (const HttpError& e) {
        return {std::nullopt, e.what()};
    }
}

TEST(FetchDesktopUpdateManifestTest, GivesTheTextOfA200AndFailsOtherwise) {
    struct Case {
        const char* name;
        FakeReply reply;
        std::optional<std::string> text;
        std::string error;
    } cases[] = {
        {"200", FakeReply::json(R"({"linuxAppImage": {}})"), R"({"linuxAppImage": {}})", ""},
        {"404", FakeReply::withStatus(404), std::nullopt, "HTTP 404"},
        {"500", FakeReply::withStatus(500), std::nullopt, "HTTP 500"},
        {"over 64 KiB", FakeReply::json(std::string(64 * 1024 + 1, ' ')), std::nullopt, "version.json oltre 64 KiB"},
        {"a stall past the time-out", FakeReply::never(), std::nullopt, ""},
    };
    FakeHttpServer server;
    for (auto& c : cases) {
        auto outcome = fetchFrom(server, c.reply);
        EXPECT_EQ(outcome.text, c.text) << c.name;
        // The stall case has no expected message, so it is just checked that some message is
        // there.
        if (!c.text) {
            EXPECT_FALSE(outcome.error.empty()) << c.name;
        }
        if (!c.error.empty()) {
            EXPECT_EQ(outcome.error, c.error) << c.name;
        }
    }
    EXPECT_EQ(server.requests().back().method, "GET");
}

// The second fetch with the same client would fail if the first had closed it.
TEST(FetchDesktopUpdateManifestTest, AGivenClientIsUsedAndStaysOpen) {
    FakeHttpServer server;
    auto client = std::make_shared<SoupHttpClient>();
    EXPECT_EQ(fetchFrom(server, FakeReply::json("{}"), client).text, "{}");
    EXPECT_EQ(fetchFrom(server, FakeReply::json("{ }"), client).text, "{ }");
}

TEST(FetchDesktopUpdateManifestTest, AnUntrustedCertificateIsRefused) {
    FakeHttpServer server(test::FakeTransport::untrustedTls);
    auto outcome = fetchFrom(server, FakeReply::json("{}"));
    EXPECT_FALSE(outcome.text);
    // The connection is refused during the TLS handshake, before a request is sent.
    EXPECT_EQ(server.countFor("/version.json"), 0);
}

// An empty address must end in a failed task, not in an exception from the call.
TEST(FetchDesktopUpdateManifestTest, NoAddressFailsWithoutAsking) {
    auto task = fetchDesktopUpdateManifest({.url = ""});
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return task.done(); }));
    EXPECT_TRUE(task.failed());
}

}  // namespace
}  // namespace bramet
