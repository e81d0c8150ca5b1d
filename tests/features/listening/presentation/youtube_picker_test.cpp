// The YouTube video picker: which addresses end it (a table), and the page in
// a real WebKit view against a fake search site on loopback.

#include "features/listening/presentation/youtube_picker_view.hpp"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "l10n/app_messages.hpp"
#include "support/fake_http_server.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/test_paths.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

TEST(YoutubePickerStateTest, TheFirstVideoAddressEndsThePicker) {
    struct Case {
        const char* name;
        const char* uri;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {"results page", "https://m.youtube.com/results?search_query=autumn+leaves", std::nullopt},
        {"watch with a playlist and a start", "https://m.youtube.com/watch?v=dQw4w9WgXcQ&list=PL9&t=30",
         "dQw4w9WgXcQ"},
        {"short", "https://m.youtube.com/shorts/abcdefghijk", "abcdefghijk"},
        {"main host", "https://www.youtube.com/watch?v=dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        {"short link", "https://youtu.be/dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        {"channel", "https://m.youtube.com/@thetides", std::nullopt},
        {"id of the wrong length", "https://m.youtube.com/watch?v=short", std::nullopt},
        {"another site", "https://example.org/watch?v=dQw4w9WgXcQ", std::nullopt},
    };
    for (const auto& c : cases) {
        YoutubePickerState state{YoutubePickerSettings{}};
        EXPECT_EQ(state.takeVideo(std::string(c.uri)), c.id) << c.name;
        EXPECT_EQ(state.done(), c.id.has_value()) << c.name;
    }
    YoutubePickerState state{YoutubePickerSettings{}};
    EXPECT_TRUE(state.loading());
    EXPECT_EQ(state.loadStarted(std::string("https://m.youtube.com/watch?v=dQw4w9WgXcQ")), "dQw4w9WgXcQ");
    EXPECT_EQ(state.takeVideo(std::string("https://m.youtube.com/watch?v=abcdefghijk")), std::nullopt)
        << "only the first video counts";
    EXPECT_EQ(state.takeVideo(std::nullopt), std::nullopt);

    YoutubePickerSettings site{.scheme = "http", .host = "127.0.0.1", .port = 8123};
    EXPECT_EQ(youtubePickerInitialUrl("Café del Mar & more", site),
              "http://127.0.0.1:8123/results?search_query=Caf%C3%A9%20del%20Mar%20%26%20more");
    EXPECT_EQ(youtubePickerInitialUrl("x", YoutubePickerSettings{}), "https://m.youtube.com/results?search_query=x");
}

// A search site with one results page: links to a video, a short and a page
// elsewhere, a button that changes the address in-page, and an image from
// elsewhere (which the content filter blocks).
class YoutubePickerPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gtkUp) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
        test::FakeReply results;
        results.contentType = "text/html";
        results.body = "<html><body><h1>Results</h1>"
                       "<a id='watch' href='/watch?v=dQw4w9WgXcQ&list=PL9&t=30'>video</a>"
                       "<a id='short' href='/shorts/abcdefghijk'>short</a>"
                       "<a id='away' href='" + outsider.baseUrl() + "/away'>elsewhere</a>"
                       "<img src='" + outsider.baseUrl() + "/tracker.png'>"
                       "<button id='push' onclick=\"history.pushState({}, '', '/watch?v=ABCDEFGHIJK')\">in page</button>"
                       "</body></html>";
        site.route("/results", [results](const test::RecordedRequest&) { return results; });
        test::FakeReply video;
        video.contentType = "text/html";
        video.body = "<html><body>a video</body></html>";
        site.route("/watch", [video](const test::RecordedRequest&) { return video; });
        site.route("/shorts/abcdefghijk", [video](const test::RecordedRequest&) { return video; });
        settings.scheme = "http";
        settings.host = "127.0.0.1";
        settings.port = std::stoi(site.baseUrl().substr(site.baseUrl().rfind(':') + 1));
        settings.extraAllowedOrigins = {site.baseUrl()};
        settings.contentFilterFolder = filters.path().string();
        window.set_size_request(420, 720);
        window.resize(420, 720);
        window.add(host);
        window.show_all();
    }
    void open() {
        result = YoutubePickerView::show(host, messages.current(), "Café del Mar", settings, timers);
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] {
            view = test::findNamedWidget<Gtk::Widget>(host, "youtube_picker_webview");
            return view && site.countFor("/results") > opened;
        }, 20));
        ++opened;
        // The page has finished loading once its links are there.
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return run("document.getElementById('push') != null") == "true"; }, 20));
    }
    std::string run(const std::string& script) {
        struct Out {
            bool done = false;
            std::string json;
        } out;
        webkit_web_view_evaluate_javascript(
            WEBKIT_WEB_VIEW(view->gobj()), script.c_str(), -1, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* async, gpointer data) {
                auto* o = static_cast<Out*>(data);
                if (JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, nullptr)) {
                    gchar* text = jsc_value_to_json(v, 0);
                    o->json = text ? text : "";
                    g_free(text);
                    g_object_unref(v);
                }
                o->done = true;
            },
            &out);
        test::pumpMainContextUntil(nullptr, [&] { return out.done; }, 20);
        return out.json;
    }
    bool closedWith(std::optional<std::string> id) {
        const bool closed = test::pumpMainContextUntil(nullptr, [&] { return result.isComplete(); }, 20);
        return closed && *result.result() == id;
    }

    bool gtkUp = test::initGtkForTest();  // first: the window and host below need GTK
    test::FakeHttpServer site;
    test::FakeHttpServer outsider;
    test::TempDir filters;
    YoutubePickerSettings settings;
    AppMessages messages{"en"};
    test::FakeTimerSource timers;
    // Shown on the test's X server, so its buttons take real clicks.
    Gtk::Window window;
    SheetHost host;
    Gtk::Widget* view = nullptr;
    int opened = 0;
    Pending<std::optional<std::string>> result;
};

TEST_F(YoutubePickerPageTest, OpeningAVideoEndsItWithTheIdAndNothingLeavesYoutube) {
    open();
    EXPECT_EQ(site.requests().front().queryValue("search_query"), "Café del Mar");
    test::writeWindowPng(window, "listening", "picker_light");
    // An outside link is refused in place; the outside image never loaded.
    run("document.getElementById('away').click(); true");
    test::pumpIdle();
    EXPECT_FALSE(result.isComplete());
    EXPECT_EQ(outsider.countFor("/away"), 0);
    EXPECT_EQ(outsider.countFor("/tracker.png"), 0);
    // The site's in-page navigation to a video ends the picker too.
    run("document.getElementById('push').click(); true");
    EXPECT_TRUE(closedWith("ABCDEFGHIJK"));
}

TEST_F(YoutubePickerPageTest, WatchAndShortAddressesGiveTheirIdsAndCancelGivesNone) {
    const std::pair<const char*, const char*> links[] = {{"watch", "dQw4w9WgXcQ"}, {"short", "abcdefghijk"}};
    for (const auto& [link, id] : links) {
        open();
        run(std::string("document.getElementById('") + link + "').click(); true");
        EXPECT_TRUE(closedWith(std::string(id))) << link;
    }
    open();
    auto* close = test::findNamedWidget<Gtk::Button>(host, "youtube_picker_close");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(test::clickAt(*close));
    EXPECT_TRUE(closedWith(std::nullopt));
}

// Offline (nothing answers at the site's address): the page says so in the
// app's language instead of WebKit's "Error resolving ...", and Retry loads
// the search again.
TEST_F(YoutubePickerPageTest, AnUnreachableSiteSaysSoAndOffersRetry) {
    // A loopback port that nothing listens on any more: the connection is refused at once.
    std::string gone;
    {
        test::FakeHttpServer closed;
        gone = closed.baseUrl();
    }
    settings.port = std::stoi(gone.substr(gone.rfind(':') + 1));
    settings.extraAllowedOrigins = {gone};
    AppMessages spanish{"es"};
    result = YoutubePickerView::show(host, spanish.current(), "Café del Mar", settings, timers);
    Gtk::Widget* offline = nullptr;
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] {
        offline = test::findNamedWidget<Gtk::Widget>(host, "youtube_picker_offline");
        return offline && offline->get_visible();
    }, 20));
    auto* text = test::findNamedWidget<Gtk::Label>(host, "youtube_picker_offline_text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->get_text(),
              "No se puede acceder a YouTube. Comprueba tu conexión a internet y vuelve a intentarlo.");
    EXPECT_FALSE(test::findNamedWidget<Gtk::Widget>(host, "youtube_picker_webview")->get_visible());
    test::pumpIdle();
    test::writeWindowPng(window, "listening", "picker_offline_light_es");
    auto* retry = test::findNamedWidget<Gtk::Button>(host, "youtube_picker_retry");
    ASSERT_NE(retry, nullptr);
    // Retry shows the page loading again; the picker stays open. The port still
    // refuses at once, so the offline view may already be back when the click
    // returns: watch the switch itself, then see it say so again.
    auto* webview = test::findNamedWidget<Gtk::Widget>(host, "youtube_picker_webview");
    bool offlineHidden = false;
    bool pageShown = false;
    auto hideWatch = offline->signal_hide().connect([&] { offlineHidden = true; });
    auto showWatch = webview->signal_show().connect([&] { pageShown = true; });
    ASSERT_TRUE(test::clickAt(*retry));
    hideWatch.disconnect();
    showWatch.disconnect();
    EXPECT_TRUE(offlineHidden);
    EXPECT_TRUE(pageShown);
    EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return offline->get_visible(); }, 20))
        << "the site is still unreachable: the picker says so again";
    EXPECT_FALSE(result.isComplete());
}

}  // namespace
}  // namespace bramet
