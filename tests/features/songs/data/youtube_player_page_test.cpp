/*
 * Tests the embedded YouTube player from three sides: the HTML page built for a video id, the JSON
 * messages parsed from that page, and the policy that decides which addresses may load. The policy
 * exists in two forms, the allowsUri check and a list of content blocker rules, and one test runs
 * the same addresses through both to keep them in agreement. The last test pins the web view
 * settings and the answers for blocked resources and untrusted certificates.
 */
#include "features/songs/data/youtube_player_document.hpp"
#include "features/songs/data/youtube_web_view_security_policy.hpp"

#include "core/text/regex.hpp"
#include "core/text/text.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace bramet {
namespace {

TEST(YoutubePlayerDocumentTest, BuildsThePageForAValidIdOnly) {
    std::string page = YoutubePlayerDocument::forVideo("dQw4w9WgXcQ");
    EXPECT_NE(page.find("videoId: 'dQw4w9WgXcQ'"), std::string::npos);
    EXPECT_NE(page.find(R"(<script src="https://www.youtube.com/iframe_api"></script>)"), std::string::npos);
    EXPECT_NE(page.find("width=device-width, initial-scale=1, user-scalable=no"), std::string::npos);
    EXPECT_NE(page.find("messageHandlers.brametPlayer"), std::string::npos);
    // The finished page must not contain a double opening brace anywhere, so its script and styles
    // have to avoid one too.
    EXPECT_EQ(page.find("{{"), std::string::npos);

    // Ten characters, twelve, eleven with a quote, eleven with a space, and none. The quote
    // matters because the id is placed between single quotes in the page's script, where it would
    // end the string.
    for (const char* bad : {"dQw4w9WgXc", "dQw4w9WgXcQQ", "dQw4w9'gXcQ", "dQw4w9 gXcQ", ""}) {
        try {
            YoutubePlayerDocument::forVideo(bad);
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << bad;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find("non è un identificativo di YouTube"), std::string::npos);
        }
    }
}

TEST(YoutubePlayerDocumentTest, ReadsTheMessagesOfThePage) {
    EXPECT_EQ(parseYoutubePlayerMessage(R"({"type":"ready","duration":212.5})"),
              YoutubePlayerMessage(YoutubePlayerReady{212.5}));
    EXPECT_EQ(parseYoutubePlayerMessage(R"({"type":"state","state":1,"duration":0})"),
              YoutubePlayerMessage(YoutubePlayerStateChange{1, 0}));
    EXPECT_EQ(parseYoutubePlayerMessage(R"({"type":"position","position":3.25,"duration":10})"),
              YoutubePlayerMessage(YoutubePlayerPosition{3.25, 10}));
    // Code 150 counts as blocked by the uploader. Code 100 does not, and neither does an error
    // that carries no code.
    auto error = parseYoutubePlayerMessage(R"({"type":"error","code":150})");
    ASSERT_TRUE(error);
    EXPECT_TRUE(std::get<YoutubePlayerError>(*error).blockedByUploader());
    EXPECT_FALSE(YoutubePlayerError{100}.blockedByUploader());
    // Fields that are missing or not numbers are left out, the message stays.
    EXPECT_EQ(parseYoutubePlayerMessage(R"({"type":"state","state":"1"})"),
              YoutubePlayerMessage(YoutubePlayerStateChange{-1, 0}));
    // A missing position stays nullopt, which keeps it distinct from position 0 at the start of
    // the video.
    EXPECT_EQ(parseYoutubePlayerMessage(R"({"type":"position","duration":30})"),
              YoutubePlayerMessage(YoutubePlayerPosition{std::nullopt, 30}));
    EXPECT_EQ(parseYoutubePlayerMessage(R"({"type":"error"})"), YoutubePlayerMessage(YoutubePlayerError{}));
    EXPECT_FALSE(YoutubePlayerError{}.blockedByUploader());
    // These are refused as a whole: empty text, JSON that is not an object, an unknown type, and a
    // type that is not a string.
    for (const char* bad : {"", "[]", "\"ready\"", R"({"type":"seek"})", R"({"type":5})"}) {
        EXPECT_EQ(parseYoutubePlayerMessage(bad), std::nullopt) << bad;
    }
}

TEST(YoutubeWebViewSecurityPolicyTest, AllowsOnlyHttpsAddressesOfTheAllowedDomains) {
    // The host must be an allowed domain or end in one at a dot: notyoutube.com merely ends in the
    // same letters, and youtube.com.evil.test merely begins with them. Port 443 may be written out
    // because it is the https default, while 8443 is refused. A user part is refused even in front
    // of an allowed host.
    struct Case {
        std::optional<std::string> uri;
        bool allowed;
    } cases[] = {
        {"https://www.youtube.com/watch?v=x", true},
        {"https://youtube.com/", true},
        {"https://i.ytimg.com/vi/x/0.jpg", true},
        {"https://www.youtube-nocookie.com:443/embed/x", true},
        {"https://r3---sn-x.googlevideo.com/videoplayback", true},
        {"https://YOUTUBE.COM/", true},
        {"http://www.youtube.com/", false},
        {"https://user@www.youtube.com/", false},
        {"https://www.youtube.com:8443/", false},
        {"https://notyoutube.com/", false},
        {"https://youtube.com.evil.test/", false},
        {"https:///nohost", false},
        {"about:blank", false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(YoutubeWebViewSecurityPolicy::allowsUri(c.uri), c.allowed) << c.uri.value_or("(none)");
    }
    // The base address of the player page has to pass the same check as any other address.
    EXPECT_TRUE(YoutubeWebViewSecurityPolicy::allowsUri(YoutubeWebViewSecurityPolicy::playerBaseUrl()));
}

TEST(YoutubeWebViewSecurityPolicyTest, ExtraOriginsAdmitThatExactOriginOnly) {
    const std::vector<std::string> loopback = {"http://127.0.0.1:8080"};
    struct Case {
        std::string uri;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:8080/iframe_api", true},
        {"HTTP://127.0.0.1:8080/", true},
        {"http://127.0.0.1:8081/", false},
        {"https://127.0.0.1:8080/", false},
        {"http://127.0.0.1/", false},
        {"http://user@127.0.0.1:8080/", false},
        {"http://localhost:8080/", false},
        {"https://www.youtube.com/", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(YoutubeWebViewSecurityPolicy::allowsUri(c.uri, loopback), c.allowed) << c.uri;
    }
    EXPECT_FALSE(YoutubeWebViewSecurityPolicy::allowsUri("http://127.0.0.1:8080/"))
        << "the allow-list itself never admits the loopback";
}

// The blocker sees addresses as WebKit normalises them (default port dropped,
// a "/" after the authority). Its verdict must be the allow-list's.
TEST(YoutubeWebViewSecurityPolicyTest, ContentBlockerRulesAdmitWhatTheAllowListAdmits) {
    const std::vector<std::string> loopback = {"http://127.0.0.1:8080"};
    auto rules = nlohmann::json::parse(YoutubeWebViewSecurityPolicy::contentBlockerRules(loopback));
    // Evaluates the rules in order, with each matching rule overwriting the verdict of those
    // before it. A block followed by a matching rule of another type therefore ends as not
    // blocked, and an address that no rule matches is let through. Reordering the rules can change
    // the outcome.
    auto blocked = [&](const std::string& url) {
        bool block = false;
        for (const auto& rule : rules) {
            // WebKit ignores case in url-filter unless a rule says otherwise, so the pattern is
            // tested the same way here.
            text::Regex pattern(rule["trigger"]["url-filter"].get<std::string>(), text::RegexOption::caseInsensitive);
            if (!pattern.test(text::toUtf16(url))) continue;
            block = rule["action"]["type"] == "block";
        }
        return block;
    };
    // Two of these carry .youtube.com/ in the query or the path of another host. A filter not tied
    // to the host part would admit them.
    const char* urls[] = {
        "https://www.youtube.com/iframe_api",
        "https://youtube.com/",
        "https://i.ytimg.com/vi/x/0.jpg",
        "https://r3---sn-x.googlevideo.com/videoplayback?id=1",
        "https://www.youtube-nocookie.com/embed/x",
        "http://www.youtube.com/",
        "https://user@www.youtube.com/",
        "https://www.youtube.com:8443/",
        "https://notyoutube.com/",
        "https://youtube.com.evil.test/",
        "https://evil.test/?next=.youtube.com/",
        "https://evil.test/a.youtube.com/",
        "wss://www.youtube.com/",
        "http://127.0.0.1:8080/iframe_api",
        "http://127.0.0.1:8081/iframe_api",
        "http://127.0.0.1/",
        "http://localhost:8080/",
    };
    for (const char* url : urls) {
        // The expected value is taken from allowsUri itself, so a change to one form of the policy
        // without the other fails here.
        EXPECT_EQ(!blocked(url), YoutubeWebViewSecurityPolicy::allowsUri(std::string(url), loopback)) << url;
    }
    // The rules leave these schemes alone. For about:blank this differs on purpose from allowsUri,
    // which refuses it in the table further up.
    for (const char* untouched : {"data:text/plain,x", "blob:https://www.youtube.com/1234", "about:blank"}) {
        EXPECT_FALSE(blocked(untouched)) << untouched;
    }
}

TEST(YoutubeWebViewSecurityPolicyTest, PlayerPageSettingsAndBlockedResponse) {
    // The scheme is part of the test: the same host and path over http is not the player page.
    EXPECT_TRUE(YoutubeLocalPlayerPage::isPlayerPage("https://player.bramet.invalid/page"));
    EXPECT_FALSE(YoutubeLocalPlayerPage::isPlayerPage("http://player.bramet.invalid/page"));
    EXPECT_FALSE(YoutubeLocalPlayerPage::isPlayerPage(std::nullopt));

    auto player = YoutubeWebViewSecurityPolicy::createPlayerSettings();
    auto search = YoutubeWebViewSecurityPolicy::createSearchSettings();
    // The player may start playback without a tap, while the search view requires one. The
    // settings checked in the loop are the same for both.
    EXPECT_FALSE(player.mediaPlaybackRequiresUserGesture);
    EXPECT_TRUE(search.mediaPlaybackRequiresUserGesture);
    for (const auto& s : {player, search}) {
        EXPECT_TRUE(s.inlineMediaPlayback);
        EXPECT_FALSE(s.pictureInPicture || s.zoom || s.builtInZoomControls || s.displayZoomControls);
        EXPECT_TRUE(s.contextMenuDisabled);
    }
    auto blocked = YoutubeWebViewSecurityPolicy::blockedResourceResponse();
    EXPECT_EQ(blocked.status, 403);
    EXPECT_EQ(blocked.reason, "Forbidden");
    EXPECT_EQ(blocked.contentType, "text/plain");
    EXPECT_EQ(blocked.encoding, "utf-8");
    // no-store keeps the refusal out of caches, so it is not replayed for a later request.
    EXPECT_EQ(blocked.headers, (std::vector<std::pair<std::string, std::string>>{{"Cache-Control", "no-store"}}));
    EXPECT_TRUE(blocked.body.empty());
    EXPECT_EQ(YoutubeWebViewSecurityPolicy::rejectUntrustedCertificate(), ServerTrustAnswer::cancel);
}

}  // namespace
}  // namespace bramet
