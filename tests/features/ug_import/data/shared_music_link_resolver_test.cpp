/*
 * Checks how a shared music link becomes a search query of title followed by artist. Most tests
 * use a scripted client that answers at once from a table of exact addresses and keeps a log of
 * requests and a fake clock, so the address, headers, limits and number of requests can be checked
 * without a network. The helper finds the link in the shared text, hands it to a resolver and
 * reads the finished task. The last test uses a real client and a local server, since only there
 * can a redirect be followed or a body stall.
 */
#include "features/ug_import/data/services/shared_music_link_resolver.hpp"

#include <gtest/gtest.h>

#include <map>
#include <variant>

#include "core/data/network/http_client.hpp"
#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "support/fake_http_server.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;

// Answers by exact address, at once. A request with no answer times out:
// the fake clock moves by the request's own limit, as a silent server would
// make it.
class ScriptedHttpClient : public HttpClient {
public:
    struct Silent {};
    using Answer = std::variant<HttpResponse, Silent>;

    // The address is copied into the response before it is moved into the key, and that order must
    // stay. A second answer for the same address replaces the first.
    void answer(std::string url, int status, std::string body, HttpHeaders headers = {}) {
        HttpResponse response;
        response.status = status;
        response.body = std::move(body);
        response.headers = std::move(headers);
        response.url = url;
        _answers[std::move(url)] = response;
    }

    // The returned task is already finished, so no main loop is needed. A scripted 302 is handed
    // back as it stands, without consulting the request's redirect callback.
    Task<HttpResponse> get(HttpRequest request) override {
        requests.push_back(request);
        Completer<HttpResponse> done;
        const auto it = _answers.find(request.url);
        if (it == _answers.end()) {
            // Time moves only for unanswered requests, so the total shows how long a user would
            // have waited on silent services.
            elapsed += request.timeout;
            done.fail(std::make_exception_ptr(HttpError(HttpErrorKind::timeout, "no answer")));
        } else {
            HttpResponse response = it->second;
            // An oversized body is emptied and flagged, not turned into an error. With a limit of
            // 0 that happens to every body that isn't empty, while status and headers still come
            // through.
            if (response.body.size() > request.maxBodyBytes) {
                response.body.clear();
                response.bodyTooLarge = true;
            }
            done.complete(std::move(response));
        }
        return done.task();
    }

    // Filled before the answer is looked up, so requests that time out are counted too.
    std::vector<HttpRequest> requests;
    std::chrono::milliseconds elapsed{0};

private:
    std::map<std::string, HttpResponse> _answers;
};

std::optional<std::string> resolve(ScriptedHttpClient& client, const std::string& shared) {
    const auto link = SharedMusicLinkResolver::find(shared);
    EXPECT_TRUE(link.has_value()) << shared;
    if (!link) return std::nullopt;
    // The client lives on the caller's stack, so the shared pointer gets a deleter that does
    // nothing. The default one would delete an object that was never allocated with new.
    auto http = std::shared_ptr<HttpClient>(&client, [](HttpClient*) {});
    SharedMusicLinkResolver resolver(http);
    auto task = resolver.queryFor(*link);
    // Holds because the scripted client completes at once. A service that fails must also end as
    // an empty result, not as a failed task.
    EXPECT_TRUE(task.done());
    EXPECT_FALSE(task.failed());
    return task.result();
}

// Answers are looked up by exact text, so these must match the resolver's encoding and parameter
// order to the letter. The youtu.be short form and the full watch address both lead to this one.
const std::string kYoutubeOembed =
    "https://www.youtube.com/oembed?url=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3DdQw4w9WgXcQ&format=json";
const std::string kSpotifyTrack = "https://open.spotify.com/track/4uLU6hMC";
const std::string kSpotifyOembed = "https://open.spotify.com/oembed?url=https%3A%2F%2Fopen.spotify.com%2Ftrack%2F4uLU6hMC";

TEST(SharedMusicLinkResolverTest, AsksEachServiceForTitleAndArtist) {
    struct Case {
        const char* name;
        std::string shared;
        // Address, status, body and headers of each scripted reply. An address that is not listed
        // times out.
        std::vector<std::tuple<std::string, int, std::string, HttpHeaders>> answers;
        std::optional<std::string> query;
    };
    // &#183; is a middle dot. The artist is the part of the description before the first one, and
    // the remaster note is dropped from the title.
    const std::string spotifyPage =
        R"j(<meta property="og:title" content="Lantern Street - Remastered 2015">)j"
        R"j(<meta property="og:description" content="Jo Lane &#183; Song &#183; 2015">)j";
    // "Jo Lane - Blue Road (Official Music Video)" is split at the dash and loses its bracket,
    // giving "Blue Road Jo Lane". Without such a dash the channel serves as artist, less its " -
    // Topic". Replies that are not usable JSON give no query. On the Spotify page, &#x110000; is
    // one past the last Unicode code point, 10FFFF, so that title is dropped and oEmbed is asked.
    // The Deezer short link has a lower-case header name and a relative target, so both must be
    // handled.
    const Case cases[] = {
        {"youtube artist - title",
         "https://youtu.be/dQw4w9WgXcQ",
         {{kYoutubeOembed, 200, R"j({"title":"Jo Lane - Blue Road (Official Music Video)","author_name":"x"})j", {}}},
         "Blue Road Jo Lane"},
        {"youtube channel as artist",
         "https://www.youtube.com/watch?v=dQw4w9WgXcQ",
         {{kYoutubeOembed, 200, R"j({"title":"Quiet Harbor | Piano Tutorial | Easy","author_name":"Jo Lane - Topic"})j", {}}},
         "Quiet Harbor Jo Lane"},
        {"youtube title not text", "https://youtu.be/dQw4w9WgXcQ", {{kYoutubeOembed, 200, R"j({"title":7})j", {}}}, std::nullopt},
        {"youtube not an object", "https://youtu.be/dQw4w9WgXcQ", {{kYoutubeOembed, 200, "[1]", {}}}, std::nullopt},
        {"youtube not utf-8", "https://youtu.be/dQw4w9WgXcQ", {{kYoutubeOembed, 200, "{\"title\":\"\xff\"}", {}}}, std::nullopt},
        {"youtube 404", "https://youtu.be/dQw4w9WgXcQ", {{kYoutubeOembed, 404, "{}", {}}}, std::nullopt},
        {"spotify page meta", kSpotifyTrack, {{kSpotifyTrack, 200, spotifyPage, {}}}, "Lantern Street Jo Lane"},
        {"spotify page without title falls back to oembed",
         kSpotifyTrack,
         {{kSpotifyTrack, 200, "<html></html>", {}}, {kSpotifyOembed, 200, R"j({"title":"Blue Road (Live)"})j", {}}},
         "Blue Road"},
        {"spotify bad reference falls back to oembed",
         kSpotifyTrack,
         {{kSpotifyTrack, 200, R"j(<meta property="og:title" content="&#x110000;">)j", {}},
          {kSpotifyOembed, 200, R"j({"title":"Blue Road"})j", {}}},
         "Blue Road"},
        {"apple lookup in the path's country",
         "https://music.apple.com/it/album/harbor/1440?i=1441",
         {{"https://itunes.apple.com/lookup?id=1441&country=it", 200,
           R"j({"results":[{"trackName":"Harbor (2015 Remaster)","artistName":"Jo Lane"}]})j", {}}},
         "Harbor Jo Lane"},
        {"apple lookup without results",
         "https://music.apple.com/song/blue/1442",
         {{"https://itunes.apple.com/lookup?id=1442&country=us", 200, R"j({"results":[]})j", {}}},
         std::nullopt},
        {"shazam song through the apple lookup",
         "https://www.shazam.com/song/1442/blue-road",
         {{"https://itunes.apple.com/lookup?id=1442&country=us", 200, R"j({"results":[{"trackName":"Blue Road"}]})j", {}}},
         "Blue Road"},
        {"shazam track gives none", "https://www.shazam.com/track/5933917/blue-road", {}, std::nullopt},
        {"shazam short link gives none", "https://shz.am/t123", {}, std::nullopt},
        {"soundcloud cuts ' by author'",
         "https://soundcloud.com/jo-lane/blue-road?in=x",
         {{"https://soundcloud.com/oembed?format=json&url=https%3A%2F%2Fsoundcloud.com%2Fjo-lane%2Fblue-road", 200,
           R"j({"title":"Blue Road by Jo Lane","author_name":"Jo Lane"})j", {}}},
         "Blue Road Jo Lane"},
        {"soundcloud short link redirects first",
         "https://on.soundcloud.com/Ab12",
         {{"https://on.soundcloud.com/Ab12", 302, "", {{"Location", "https://soundcloud.com/jo-lane/blue-road?si=1"}}},
          {"https://soundcloud.com/oembed?format=json&url=https%3A%2F%2Fsoundcloud.com%2Fjo-lane%2Fblue-road", 200,
           R"j({"title":"Jo Lane - Blue Road","author_name":"label"})j", {}}},
         "Blue Road Jo Lane"},
        {"soundcloud short link to no track",
         "https://on.soundcloud.com/Ab12",
         {{"https://on.soundcloud.com/Ab12", 302, "", {{"Location", "https://soundcloud.com/discover"}}}},
         std::nullopt},
        {"deezer oembed",
         "https://www.deezer.com/fr/track/3135556",
         {{"https://api.deezer.com/oembed?url=https%3A%2F%2Fwww.deezer.com%2Ftrack%2F3135556", 200,
           R"j({"title":"Blue Road (feat. Mira)","author_name":" Jo Lane "})j", {}}},
         "Blue Road Jo Lane"},
        {"deezer short link resolved by its redirect",
         "https://link.deezer.com/s/30abc",
         {{"https://link.deezer.com/s/30abc", 301, "", {{"location", "/track/77?utm=1"}}},
          {"https://api.deezer.com/oembed?url=https%3A%2F%2Fwww.deezer.com%2Ftrack%2F77", 200, R"j({"title":"Harbor"})j", {}}},
         "Harbor"},
        {"pandora path, no request", "https://www.pandora.com/artist/lane/north/harbor/TR12345", {}, "harbor lane"},
        {"pandora short link page",
         "https://pandora.app.link/Zx9",
         {{"https://pandora.app.link/Zx9", 200,
           R"j(<meta property="og:title" content="Harbor"><meta property="og:description" content="Listen to Jo Lane on Pandora">)j",
           {}}},
         "Harbor Jo Lane"},
        {"pandora generic page, then its redirect",
         "https://pandora.app.link/Zx9",
         {{"https://pandora.app.link/Zx9", 200, R"j(<meta property="og:title" content="Pandora - Music">)j", {}}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case keeps answers and logged requests from leaking into the next.
        ScriptedHttpClient client;
        for (const auto& [url, status, body, headers] : c.answers) client.answer(url, status, body, headers);
        EXPECT_EQ(resolve(client, c.shared), c.query);
        // Two requests of five seconds each put a ceiling of ten seconds on the wait.
        EXPECT_LE(client.requests.size(), 2u);
        for (const auto& request : client.requests) EXPECT_EQ(request.timeout, 5000ms) << request.url;
    }
}

TEST(SharedMusicLinkResolverTest, ShortLinksAreProbedWithoutFollowingOrKeepingTheBody) {
    ScriptedHttpClient client;
    // The title is only the service's own name, which must not be taken for a song. The reply has
    // no Location header either, so the second request gives nothing.
    client.answer("https://pandora.app.link/Zx9", 200, R"j(<meta property="og:title" content="Pandora">)j");
    // The page says nothing useful: the redirect is read.
    ASSERT_EQ(resolve(client, "https://pandora.app.link/Zx9"), std::nullopt);
    ASSERT_EQ(client.requests.size(), 2u);
    // The first request reads the page, and the second is the probe that looks only for a
    // redirect.
    const HttpRequest& probe = client.requests[1];
    // Calling an empty std::function throws, so the callback must be known to be set before the
    // next line uses it.
    ASSERT_TRUE(probe.allowRedirect);
    // Even a target on Pandora's own site is refused, because the probe wants the redirect's
    // address and not the page behind it.
    EXPECT_FALSE(probe.allowRedirect("https://www.pandora.com/artist/a/b/c/TR1"));
    // No body is wanted at all, since the answer sits in the headers.
    EXPECT_EQ(probe.maxBodyBytes, 0u);
    // Stops the test before the index below could run past the end.
    ASSERT_EQ(probe.headers.size(), 1u);
    EXPECT_EQ(probe.headers[0].first, "User-Agent");
    // The page request names itself as a link-preview fetcher. For the probe, only the presence of
    // a User-Agent header is checked, not its value.
    EXPECT_EQ(client.requests[0].headers[0].second, "facebookexternalhit/1.1");
}

TEST(SharedMusicLinkResolverTest, SilentServicesGiveNoneWithinTheirLimits) {
    {
        ScriptedHttpClient client;  // YouTube's oEmbed never answers
        EXPECT_EQ(resolve(client, "https://youtu.be/dQw4w9WgXcQ"), std::nullopt);
        // Exactly one limit has passed, so the silent service was asked once and not tried again.
        EXPECT_EQ(client.elapsed, 5s);
    }
    {
        ScriptedHttpClient client;  // neither Spotify's page nor its oEmbed answers
        EXPECT_EQ(resolve(client, kSpotifyTrack), std::nullopt);
        EXPECT_EQ(client.requests.size(), 2u);
        // Page and oEmbed are asked one after the other, each using up its five seconds.
        EXPECT_EQ(client.elapsed, 10s);
    }
    {
        ScriptedHttpClient client;  // a silent short link ends the lookup at its probe
        EXPECT_EQ(resolve(client, "https://on.soundcloud.com/Ab12"), std::nullopt);
        // Without a redirect there is no track address to ask oEmbed about, so no second request
        // is made.
        EXPECT_EQ(client.requests.size(), 1u);
    }
}

// The probe against a real server: the 302 itself comes back, its target is
// read from the header, and the body behind it is never waited for.
TEST(SharedMusicLinkResolverTest, ReadsARealRedirectWithoutFollowingIt) {
    test::FakeHttpServer server;
    test::FakeReply moved = test::FakeReply::withStatus(302, {{"Location", "https://soundcloud.com/jo-lane/blue-road"}});
    // The body promises 4096 bytes but stalls after 16. A client that waited for the rest would
    // not get its answer from this reply, so a result proves that the headers were enough.
    moved.body = std::string(4096, 'x');
    moved.fault = test::FakeReply::BodyFault::stall;
    moved.faultAfter = 16;
    server.script("/Ab12", {moved});
    server.script("/oembed", {test::FakeReply::json(R"j({"title":"Blue Road by Jo Lane","author_name":"Jo Lane"})j")});
    auto http = std::make_shared<SoupHttpClient>();
    // Both hosts lead to the one server, so the short link and the oEmbed request arrive there on
    // different paths.
    SharedMusicLinkResolver resolver(http, SongSiteEndpoints({{"on.soundcloud.com", server.baseUrl()},
                                                              {"soundcloud.com", server.baseUrl()}}));
    auto task = resolver.queryFor(*SharedMusicLinkResolver::find("https://on.soundcloud.com/Ab12"));
    // Unlike the scripted client, this one needs the main loop to run before the task can finish.
    runUntilDone(task);
    EXPECT_EQ(task.result(), "Blue Road Jo Lane");
    EXPECT_EQ(server.countFor("/oembed"), 1);
    // The endpoint map changes where the request is sent, but not the track address inside it,
    // which is still the one from the Location header.
    EXPECT_EQ(server.requests().back().queryValue("url"), "https://soundcloud.com/jo-lane/blue-road");
}

}  // namespace
}  // namespace bramet
