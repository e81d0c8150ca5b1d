// The YouTube player page in a real WebKit view (run under Xvfb), against a
// fake IFrame Player API served from a loopback server.

#include "features/listening/presentation/youtube_player_web_view.hpp"

#include "core/text/text.hpp"
#include "support/fake_http_server.hpp"
#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace bramet {
namespace {

using test::FakeHttpServer;
using test::FakeReply;
using test::FakeTransport;

// WebKit reads the XDG folders once, on first use: they point at a private
// home before any test runs.
class WebViewTestHome : public ::testing::Environment {
public:
    void SetUp() override {
        home = std::make_unique<test::TempDir>();
        for (const char* dir : {"data", "config", "cache"}) std::filesystem::create_directories(home->path() / dir);
        setenv("XDG_DATA_HOME", (home->path() / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home->path() / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home->path() / "cache").c_str(), 1);
        setenv("NO_AT_BRIDGE", "1", 1);
    }
    void TearDown() override { home.reset(); }
    std::unique_ptr<test::TempDir> home;
};

[[maybe_unused]] ::testing::Environment* const kHome = ::testing::AddGlobalTestEnvironment(new WebViewTestHome);

// Iterates the main loop until `done` holds, at most `limitSeconds` (a bound
// for a broken run, not a timing assumption).
bool pumpUntil(const std::function<bool()>& done) { return test::pumpMainContextUntil(nullptr, done, 20); }

std::string readFixture(const std::string& name) {
    return test::readFile(test::sourceDir() / "tests/fixtures/youtube" / name).value_or("");
}

class YoutubePlayerWebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        std::string api = readFixture("fake_iframe_api.js");
        ASSERT_FALSE(api.empty());
        api = text::replaceAll(api, "{{ALLOWED_ORIGIN}}", server.baseUrl());
        api = text::replaceAll(api, "{{OUTSIDE_ORIGIN}}", outsider.baseUrl());
        FakeReply script;
        script.body = api;
        script.contentType = "application/javascript";
        server.script("/iframe_api", {script});

        YoutubePlayerWebViewOptions options;
        options.baseUrl = server.baseUrl() + "/";
        options.apiScriptUrl = server.baseUrl() + "/iframe_api";
        options.extraAllowedOrigins = {server.baseUrl(), tlsServer.baseUrl()};
        options.contentFilterFolder = filters.path();
        player = std::make_unique<YoutubePlayerWebView>(
            YoutubePlayerWebViewEvents{
                .message = [this](const YoutubePlayerMessage& m) { messages.push_back(m); },
                .navigationRefused = [this](const std::string& uri) { refused.push_back(uri); },
                .failed = [this](const std::string& reason) { failures.push_back(reason); },
            },
            options);
        window = gtk_offscreen_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), 320, 180);
        gtk_container_add(GTK_CONTAINER(window), player->widget());
        gtk_widget_show_all(window);
    }
    void TearDown() override {
        player.reset();
        if (window) gtk_widget_destroy(window);
    }

    template <typename M>
    std::vector<M> messagesOf() const {
        std::vector<M> found;
        for (const auto& m : messages) {
            if (const auto* typed = std::get_if<M>(&m)) found.push_back(*typed);
        }
        return found;
    }

    // Runs a script in the page and gives its value as JSON.
    nlohmann::json evaluate(const std::string& script) {
        struct Result {
            bool done = false;
            nlohmann::json value;
        } result;
        webkit_web_view_evaluate_javascript(
            WEBKIT_WEB_VIEW(player->widget()), script.c_str(), -1, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* async, gpointer data) {
                auto* out = static_cast<Result*>(data);
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, nullptr);
                if (value) {
                    gchar* json = jsc_value_to_json(value, 0);
                    if (json) out->value = nlohmann::json::parse(json, nullptr, false);
                    g_free(json);
                    g_object_unref(value);
                }
                out->done = true;
            },
            &result);
        EXPECT_TRUE(pumpUntil([&] { return result.done; })) << script;
        return result.value;
    }

    FakeHttpServer server;
    FakeHttpServer outsider;  // an origin outside the allow-list
    FakeHttpServer tlsServer{FakeTransport::untrustedTls};  // admitted, but its certificate is not trusted
    test::TempDir filters;
    std::unique_ptr<YoutubePlayerWebView> player;
    GtkWidget* window = nullptr;
    std::vector<YoutubePlayerMessage> messages;
    std::vector<std::string> refused;
    std::vector<std::string> failures;
};

TEST_F(YoutubePlayerWebViewTest, ThePagesMessagesReachTheAppAsTypedEvents) {
    player->load("dQw4w9WgXcQ");
    ASSERT_TRUE(pumpUntil([&] { return !messagesOf<YoutubePlayerError>().empty(); }))
        << "messages so far: " << messages.size() << ", failures: " << failures.size();

    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(messages[0], YoutubePlayerMessage(YoutubePlayerReady{180}));
    EXPECT_EQ(messages[1], YoutubePlayerMessage(YoutubePlayerStateChange{1, 180}));
    EXPECT_EQ(messages[2], YoutubePlayerMessage(YoutubePlayerPosition{42.5, 180}));
    EXPECT_EQ(messages[3], YoutubePlayerMessage(YoutubePlayerError{150}));
    EXPECT_TRUE(std::get<YoutubePlayerError>(messages[3]).blockedByUploader());
    EXPECT_TRUE(failures.empty()) << failures.front();

    // The player was made for that video, with the app's own controls.
    EXPECT_EQ(evaluate("window.fakeVideoId"), "dQw4w9WgXcQ");
    EXPECT_EQ(evaluate("window.fakePlayerVars"),
              nlohmann::json({{"playsinline", 1}, {"rel", 0}, {"modestbranding", 1}, {"controls", 0}, {"fs", 0},
                              {"disablekb", 1}}));

    // The app's controls reach the player.
    player->pause();
    ASSERT_TRUE(pumpUntil([&] {
        auto states = messagesOf<YoutubePlayerStateChange>();
        return !states.empty() && states.back().state == 2;
    }));
    player->seekBy(-100);    // before the start: the start
    player->seekTo(1000);    // beyond the known duration: the end
    player->seekTo(std::nan(""));  // not a time: nothing reaches the player
    player->setRate(0.5);
    evaluate("window.fakeDuration = 0");
    player->seekTo(30);  // no known duration yet: the asked time
    EXPECT_EQ(evaluate("window.fakeSeeks"), nlohmann::json({{0, true}, {180, true}, {30, true}}));
    EXPECT_EQ(evaluate("window.fakeRates"), nlohmann::json({0.5}));
}

TEST_F(YoutubePlayerWebViewTest, LoadsOutsideTheAllowListNeverLeaveTheView) {
    player->load("dQw4w9WgXcQ");
    ASSERT_TRUE(pumpUntil([&] { return !messagesOf<YoutubePlayerReady>().empty(); }));

    // The fake API script tried one load on each side of the allow-list.
    EXPECT_EQ(server.countFor("/allowed-probe"), 1) << "the probe itself must work";
    EXPECT_EQ(outsider.countFor("/blocked-probe"), 0);

    // A navigation of the page to another host is refused before any request.
    const std::string elsewhere = outsider.baseUrl() + "/elsewhere";
    evaluate("window.location.href = '" + elsewhere + "'; true");
    ASSERT_TRUE(pumpUntil([&] { return !refused.empty(); }));
    EXPECT_EQ(refused, std::vector<std::string>{elsewhere});
    EXPECT_EQ(outsider.countFor("/elsewhere"), 0);
    EXPECT_TRUE(outsider.requests().empty());
    EXPECT_EQ(evaluate("window.location.href"), server.baseUrl() + "/");
}

TEST_F(YoutubePlayerWebViewTest, AnUntrustedCertificateEndsTheLoadAndNoExceptionIsGranted) {
    player->load("dQw4w9WgXcQ");
    ASSERT_TRUE(pumpUntil([&] { return !messagesOf<YoutubePlayerReady>().empty(); }));

    const std::string page = tlsServer.baseUrl() + "/page";
    evaluate("window.location.href = '" + page + "'; true");
    ASSERT_TRUE(pumpUntil([&] { return !failures.empty(); }));

    EXPECT_EQ(failures, std::vector<std::string>{"untrusted certificate: " + page});
    EXPECT_TRUE(refused.empty()) << "the origin is admitted: only the certificate stops the load";
    EXPECT_TRUE(tlsServer.requests().empty());
}

}  // namespace
}  // namespace bramet
