// The Ultimate Guitar page loader in a real headless WebKit page (under Xvfb)
// against a loopback stand-in for the site: polls run every few
// milliseconds, so a thirty-second wait takes well under a second here.

#include "features/ug_import/presentation/providers/web_view_ug_service.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>

#include "core/providers/glib_timer_source.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "support/fake_http_server.hpp"
#include "support/log_capture.hpp"
#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;

// Runs the page loader against two loopback servers: `site` answers for the real host, and
// `outsider` records requests that should not be made. A test scripts replies by path, starts a
// load with the public address and pumps the main context until the task ends, because the load
// makes progress only while that loop runs. The outcome is then flattened into plain fields to
// compare. This environment first points the XDG directories into a temporary home, before a
// fixture initialises GTK, since GLib remembers those directories once it has looked them up.
class PageHome : public ::testing::Environment {
public:
    void SetUp() override {
        home = std::make_unique<test::TempDir>();
        for (const char* dir : {"data", "config", "cache"}) std::filesystem::create_directories(home->path() / dir);
        setenv("XDG_DATA_HOME", (home->path() / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home->path() / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home->path() / "cache").c_str(), 1);
    }
    // Released after the last test, not after each one: the variables point into this directory
    // for the whole run.
    void TearDown() override { home.reset(); }
    std::unique_ptr<test::TempDir> home;
};
// GoogleTest takes ownership and deletes the environment, so nothing else may. The constant exists
// only to make the registration run during static initialisation, before the tests start.
[[maybe_unused]] ::testing::Environment* const kServiceHome = ::testing::AddGlobalTestEnvironment(new PageHome);

constexpr const char* kSong = "https://tabs.ultimate-guitar.com/tab/band/song-1";
// Compared as a whole string, so the loader has to hand back the published text unchanged. It
// contains double quotes but no ampersand or apostrophe, and the escaping in the pages below
// relies on that.
constexpr const char* kServiceData = R"({"store":{"page":{"data":{"tab":{"type":"Chords"}}}}})";

test::FakeReply html(std::string body, int status = 200) {
    test::FakeReply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = std::move(body);
    return reply;
}

std::string storePage(const std::string& extra = "") {
    nlohmann::json attribute = kServiceData;
    std::string escaped;
    // The attribute is delimited by double quotes, so those alone need escaping: `{"store"` is
    // sent as `{&quot;store&quot;`, and the HTML parser turns it back before a script or the
    // loader reads the attribute.
    for (char c : std::string(kServiceData)) escaped += c == '"' ? std::string("&quot;") : std::string(1, c);
    return "<html><head><title>Song Chords by Band</title></head><body><div class=\"js-store\" data-content=\"" +
           escaped + "\"></div>" + extra + "</body></html>";
}

// On success only `data` is set. On failure `error` has the message, while `failure` and `detail`
// are filled only for a UgImportException.
struct ServiceOutcome {
    std::optional<std::string> data;
    std::string error;
    std::optional<UgImportFailure> failure;
    std::optional<std::string> detail;
};

ServiceOutcome serviceOutcomeOf(const Task<std::string>& task) {
    ServiceOutcome out;
    if (!task.failed()) {
        out.data = task.result();
        return out;
    }
    try {
        // Called only to rethrow the stored exception; the more specific handler comes first so
        // that its reason and detail are kept.
        task.result();
    } catch (const UgImportException& e) {
        out.failure = e.failure();
        out.detail = e.detail();
        out.error = e.what();
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    return out;
}

class WebViewUGServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The checking variant returns false without a display, where gtk_init would end the whole
        // test program. A skip here also skips the test body.
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    }

    ServiceOutcome load(const std::string& url) {
        auto task = service.loadAndExtract(url);
        EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return task.done(); }, 60));
        return serviceOutcomeOf(task);
    }

    test::FakeHttpServer site;
    test::FakeHttpServer outsider;
    // Declared after the servers because its initialiser reads `site.baseUrl()`, and members are
    // built in declaration order; it is also destroyed before them. 300 rounds 100 ms apart give a
    // page about 30 s.
    WebViewUGService service{SongSiteEndpoints({{"ultimate_guitar", site.baseUrl()}}),
                             std::make_shared<GlibTimerSource>(),
                             // A page that takes seconds to load on a busy machine still
                             // comes within the rounds, as in the app.
                             UgPageLoaderTiming{.pollInterval = 100ms, .rounds = 300, .probeTimeout = 3000ms}};
};

TEST_F(WebViewUGServiceTest, PublishedDataComesBackAndForeignResourcesNeverLeave) {
    site.route("/tab/band/song-1", [this](const test::RecordedRequest&) {
        return html(storePage("<img src='" + outsider.baseUrl() + "/pixel.png'><script src='" + outsider.baseUrl() +
                              "/tracker.js'></script>"));
    });
    const auto result = load(kSong);
    EXPECT_EQ(result.data, kServiceData) << result.error;
    // Fatal on failure, because `front()` on the next line needs at least one recorded request.
    ASSERT_GE(site.countFor("/tab/band/song-1"), 1);
    const auto& request = site.requests().front();
    EXPECT_EQ(request.header("DNT"), "1");
    EXPECT_EQ(request.header("Accept-Language"), "en-US,en;q=0.9");
    EXPECT_NE(request.header("User-Agent").value_or("").find("Chrome/"), std::string::npos);
    // The streamed message is evaluated only when the check fails, so `front()` is never called on
    // an empty list.
    EXPECT_TRUE(outsider.requests().empty()) << outsider.requests().front().path;
}

TEST_F(WebViewUGServiceTest, AddressesOutsideTheSiteAreRefusedBeforeAnyRequest) {
    // One address per rule: the wrong scheme, a host that merely ends in the same letters without
    // a dot before them, and user info placed in front of the right host.
    for (const char* url : {"http://tabs.ultimate-guitar.com/tab/x", "https://evilultimate-guitar.com/tab/x",
                            "https://user@tabs.ultimate-guitar.com/tab/x"}) {
        const auto result = load(url);
        EXPECT_EQ(result.error, "Invalid Ultimate Guitar URL") << url;
    }
    EXPECT_TRUE(site.requests().empty());
}

TEST_F(WebViewUGServiceTest, ABotCheckPageIsRecognisedEarlyByItsTitle) {
    site.route("/tab/band/song-1", [](const test::RecordedRequest&) {
        // Sent with status 200, so the status gives no hint of the block.
        return html("<html><head><title>Just a moment...</title></head><body>Checking your browser</body></html>");
    });
    test::LogCapture log;
    const auto result = load(kSong);
    EXPECT_EQ(result.failure, UgImportFailure::blocked) << result.error;
    EXPECT_EQ(result.detail, "la pagina dice: Just a moment...");
    // Told by the title at one of the early looks, however long the page took to load.
    const auto lines = log.linesTagged("UGImport");
    // The elapsed time varies from run to run, so only the two ends of the line are compared, and
    // exactly one such line may appear.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.starts_with("ug_blocked_early after=") && line.ends_with("ms says=blocked");
                            }),
              1)
        << testing::PrintToString(lines);
}

TEST_F(WebViewUGServiceTest, AMissingPageThatPublishesLaterStillSucceeds) {
    site.route("/tab/band/song-1", [](const test::RecordedRequest&) {
        std::string escaped;
        // Here the data sits in a single-quoted script string, so apostrophes would need the
        // escape and double quotes may stay. No `&quot;` is used, since entities are not decoded
        // inside a script and setAttribute takes the value literally.
        for (char c : std::string(kServiceData)) escaped += c == '\'' ? std::string("\\'") : std::string(1, c);
        return html("<html><head><title>Song Chords by Band</title></head><body><div class='js-store'></div><script>"
                    "setTimeout(function(){document.querySelector('.js-store').setAttribute('data-content','" +
                        escaped + "');}, 60);</script></body></html>",
                    404);
    });
    const auto result = load(kSong);
    EXPECT_EQ(result.data, kServiceData) << result.error;
}

TEST_F(WebViewUGServiceTest, APageThatOnlyFetchesGivesTheCapturedAnswer) {
    site.route("/tab/band/song-1", [](const test::RecordedRequest&) {
        return html("<html><head><title>Song Chords by Band</title></head><body><script>"
                    "fetch('/api/tab?id=1').then(function(r){return r.json();});</script></body></html>");
    });
    // Keyed by the path without the query, though the page asks for `/api/tab?id=1`. The page has
    // no js-store element, so this reply is the only source of data.
    site.script("/api/tab", {test::FakeReply::json(R"({"tab":{"id":1},"tab_view":{"wiki_tab":{"content":"x"}}})")});
    const auto result = load(kSong);
    ASSERT_TRUE(result.data) << result.error;
    EXPECT_EQ(nlohmann::json::parse(*result.data)["tab"]["id"], 1);
}

TEST_F(WebViewUGServiceTest, ForbiddenMainDocumentFailsAsBlocked) {
    // Unlike the 404 above, which still lets a page publish later, a 403 on the main document ends
    // the load. The body has no title, so the status alone has to tell.
    site.script("/tab/band/song-1", {html("<html><body>no</body></html>", 403)});
    const auto result = load(kSong);
    EXPECT_EQ(result.failure, UgImportFailure::blocked) << result.error;
    EXPECT_EQ(result.detail, "la pagina principale ha risposto 403");
}

TEST_F(WebViewUGServiceTest, CancelAndANewerLoadEndTheOlderLoad) {
    // This page never publishes anything, which keeps its load pending until something else ends
    // it.
    site.route("/tab/band/silent", [](const test::RecordedRequest&) {
        return html("<html><head><title>Song Chords by Band</title></head><body>loading</body></html>");
    });
    site.route("/tab/band/song-1", [](const test::RecordedRequest&) { return html(storePage()); });

    auto silent = service.loadAndExtract("https://tabs.ultimate-guitar.com/tab/band/silent");
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return site.countFor("/tab/band/silent") >= 1; }));
    service.cancel();
    // The short limit shows that the cancel itself ends the task, not the rounds running out.
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return silent.done(); }, 5));
    EXPECT_EQ(serviceOutcomeOf(silent).error, "Cancelled");

    auto older = service.loadAndExtract("https://tabs.ultimate-guitar.com/tab/band/silent");
    // The count covers the whole test and the cancelled load already made one request, so two
    // means that this load is under way.
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return site.countFor("/tab/band/silent") >= 2; }));
    // No cancel() in between: starting another load must by itself end the one in flight.
    auto newer = service.loadAndExtract(kSong);
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return older.done() && newer.done(); }, 60));
    EXPECT_EQ(serviceOutcomeOf(older).error, "Cancelled");
    EXPECT_EQ(serviceOutcomeOf(newer).data, kServiceData) << serviceOutcomeOf(newer).error;
}

}  // namespace
}  // namespace bramet
