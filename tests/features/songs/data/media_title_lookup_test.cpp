/*
 * Looks up titles for media links through oEmbed endpoints that a local fake server plays. Each
 * test scripts or routes the server's replies, runs the lookup's task to its end with await, then
 * checks the title, the list of links or the requests that the server recorded. Failures come back
 * as an empty optional, not as an exception, so the tests compare with std::nullopt.
 */
#include "features/songs/data/media_title_lookup.hpp"

#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "support/fake_http_server.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

using test::FakeHttpServer;
using test::FakeReply;

class MediaTitleLookupTest : public ::testing::Test {
protected:
    // Both oEmbed addresses point at the fake server. The watch address can stay a real one
    // because it is only sent as the url parameter of a request.
    MediaTitleLookupTest()
        : lookup(&client, {.spotifyOEmbedUrl = server.baseUrl() + "/spotify/oembed",
                           .youtubeOEmbedUrl = server.baseUrl() + "/youtube/oembed",
                           .youtubeWatchUrl = "https://www.youtube.com/watch",
                           .timeout = std::chrono::milliseconds(2000)}) {}  // wide: the machine may be busy

    // The task is taken by value, so a temporary passed by the caller lives until runUntilDone
    // returns and the result is read.
    template <typename T>
    T await(Task<T> task) {
        runUntilDone(task);
        return task.result();
    }

    static ScoreMediaLink link(ScoreMediaKind kind, std::string url, std::optional<std::string> label = std::nullopt) {
        return {.kind = kind, .url = std::move(url), .label = std::move(label)};
    }

    // The order matters: lookup is built from the server's base address and a pointer to client,
    // so both must come before it and be destroyed after it.
    FakeHttpServer server;
    SoupHttpClient client;
    MediaTitleLookup lookup;
};

TEST_F(MediaTitleLookupTest, AsksTheServiceEndpointsWithTheWatchAddress) {
    server.script("/youtube/oembed", {FakeReply::json(R"({"title": "  A Video  ", "author_name": "x"})")});
    server.script("/spotify/oembed", {FakeReply::json(R"({"title": "A Track"})")});
    // The music address is rebuilt from its v value alone, so the list parameter is gone from the
    // request; the spaces around the title are trimmed.
    EXPECT_EQ(await(lookup.titleOf(link(ScoreMediaKind::youtubeMusic, "https://music.youtube.com/watch?v=dQw4w9WgXcQ&list=x"))),
              "A Video");
    EXPECT_EQ(await(lookup.titleOf(link(ScoreMediaKind::spotify, "https://open.spotify.com/track/abc?si=1"))), "A Track");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].queryValue("url"), "https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    EXPECT_EQ(server.requests()[0].queryValue("format"), "json");
    // The Spotify address is passed on unchanged, its own query included.
    EXPECT_EQ(server.requests()[1].queryValue("url"), "https://open.spotify.com/track/abc?si=1");
}

TEST_F(MediaTitleLookupTest, LinksWithoutEndpointOrWithALabelAreNeverAsked) {
    // A label of spaces counts as no label, so that link still needs a title, while "Mine" does
    // not. The id "short" has five characters where a YouTube id has eleven, so no watch address
    // comes of it.
    struct Case {
        ScoreMediaLink link;
        bool needsTitle;
    } cases[] = {
        {link(ScoreMediaKind::youtube, "https://youtu.be/dQw4w9WgXcQ", std::string("  ")), true},
        {link(ScoreMediaKind::youtube, "https://youtu.be/dQw4w9WgXcQ", std::string("Mine")), false},
        {link(ScoreMediaKind::youtube, "https://www.youtube.com/watch?v=short"), false},
        {link(ScoreMediaKind::appleMusic, "https://music.apple.com/x"), false},
        {link(ScoreMediaKind::localAudio, "/tmp/a.mp3"), false},
        {link(ScoreMediaKind::other, "https://example.test"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(lookup.needsTitle(c.link), c.needsTitle) << c.link.toString();
    // titleOf makes the same refusal by itself, so a caller that skips needsTitle still causes no
    // request.
    EXPECT_EQ(await(lookup.titleOf(cases[2].link)), std::nullopt);
    EXPECT_EQ(await(lookup.titleOf(cases[3].link)), std::nullopt);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(MediaTitleLookupTest, EveryFailureGivesNoTitle) {
    // The "slow" case ends only through the lookup's 2000 ms timeout, so it takes about that long.
    // In "bad utf-8", C3 opens a two-byte character and 28 cannot continue it.
    struct Case {
        const char* name;
        FakeReply reply;
    } cases[] = {
        {"slow", FakeReply::never()},
        {"not found", FakeReply::withStatus(404)},
        {"not json", FakeReply::json("<html>")},
        {"bad utf-8", FakeReply::json("{\"title\": \"\xC3\x28\"}")},
        {"blank title", FakeReply::json(R"({"title": "   "})")},
        {"title not text", FakeReply::json(R"({"title": 5})")},
        {"array", FakeReply::json(R"(["title"])")},
    };
    for (const auto& c : cases) {
        // The reply is scripted again for each case, just before the one request that uses it.
        server.script("/spotify/oembed", {c.reply});
        EXPECT_EQ(await(lookup.titleOf(link(ScoreMediaKind::spotify, "https://open.spotify.com/track/1"))), std::nullopt)
            << c.name;
    }
}

TEST_F(MediaTitleLookupTest, FillNamesOnlyTheLinksThatGotATitle) {
    // The reply depends on the address asked for, not on a queue, so the test holds in whatever
    // order fill sends its requests.
    server.route("/spotify/oembed", [](const test::RecordedRequest& request) {
        return request.queryValue("url").ends_with("/2") ? FakeReply::json(R"({"title": "Second"})")
                                                         : FakeReply::withStatus(404);
    });
    std::vector<ScoreMediaLink> links = {link(ScoreMediaKind::spotify, "https://open.spotify.com/track/1"),
                                         link(ScoreMediaKind::spotify, "https://open.spotify.com/track/2"),
                                         link(ScoreMediaKind::spotify, "https://open.spotify.com/track/3", std::string(""))};
    auto filled = await(lookup.fill(links));
    ASSERT_TRUE(filled);
    ASSERT_EQ(filled->size(), 3u);
    // The result keeps the length and order of the input, and links that got no title come back
    // equal to what was passed in.
    EXPECT_EQ((*filled)[0], links[0]);
    EXPECT_EQ((*filled)[1].label, "Second");
    EXPECT_EQ((*filled)[2], links[2]);

    // When no link gains a title, fill gives nullopt instead of an unchanged copy, so a caller can
    // tell that there is nothing to store.
    std::vector<ScoreMediaLink> none = {links[0], links[2]};
    EXPECT_EQ(await(lookup.fill(none)), std::nullopt);
}

}  // namespace
}  // namespace bramet
