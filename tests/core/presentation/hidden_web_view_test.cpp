// Hidden pages: the mounted form against a host on fake timers, and the
// headless page this desktop uses in a real WebKit view (under Xvfb) against
// loopback servers.

#include "core/presentation/hidden_web_view.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include "support/fake_http_server.hpp"
#include "support/fake_timer_source.hpp"
#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;

// WebKit reads the XDG folders once, on first use: a private home first.
class HiddenPageHome : public ::testing::Environment {
public:
    // GoogleTest runs this before the first test of the program, ahead of any web view that a test
    // creates. The folders are made first, and the last argument of setenv replaces values
    // inherited from the user's session.
    void SetUp() override {
        home = std::make_unique<test::TempDir>();
        for (const char* dir : {"data", "config", "cache"}) std::filesystem::create_directories(home->path() / dir);
        setenv("XDG_DATA_HOME", (home->path() / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home->path() / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home->path() / "cache").c_str(), 1);
    }
    void TearDown() override { home.reset(); }
    std::unique_ptr<test::TempDir> home;
};
// Registration happens while statics are initialised, before the tests run. GoogleTest takes
// ownership of the object, so it is not deleted here.
[[maybe_unused]] ::testing::Environment* const kHome = ::testing::AddGlobalTestEnvironment(new HiddenPageHome);

// Stands in for a page's controller where only its identity matters; evaluate() answers at once
// with JSON null.
class NoController final : public HiddenWebViewController {
public:
    Task<nlohmann::json> evaluate(std::string) override { return readyTask(nlohmann::json(nullptr)); }
    void stopLoading() override {}
};

// Turns a failed task into its message by letting result() rethrow. A pending task gives "" just
// like a successful one, so the tests check done() as well.
std::string errorOf(const Task<void>& task) {
    if (!task.failed()) return "";
    try {
        task.result();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(MountedHiddenWebViewTest, RunsInsideTheHostAndLeavesItAsItWas) {
    test::FakeTimerSource timers;
    HiddenWebViewHost host;
    // An entry that is already there shows that disposing removes the view's own page and nothing
    // else.
    host.mountedList().set({{.key = -1, .page = std::make_shared<int>(7)}});
    const auto before = host.mounted();
    NoController controller;
    MountedHiddenWebView::Created created;
    int builds = 0, createdCalls = 0;
    MountedHiddenWebView view(
        &host, timers,
        [&](MountedHiddenWebView::Created c) {
            ++builds;
            created = std::move(c);
            return std::make_shared<int>(1);
        },
        [&](HiddenWebViewController&) { ++createdCalls; });
    Task<void> run = view.run();
    EXPECT_EQ(host.mounted().size(), 2u) << "the page is mounted in the host";
    EXPECT_FALSE(run.done()) << "run waits for the page";
    EXPECT_EQ(view.webViewController(), nullptr);
    // Handing over the controller through the stored callback is what completes run(); building
    // the page alone does not.
    created(controller);
    ASSERT_TRUE(run.done());
    EXPECT_EQ(errorOf(run), "");
    EXPECT_EQ(view.webViewController(), &controller);
    EXPECT_EQ(createdCalls, 1);

    Task<void> first = view.dispose();
    Task<void> second = view.dispose();
    EXPECT_TRUE(first.done() && second.done()) << "disposing twice is harmless";
    EXPECT_EQ(host.mounted(), before);
    EXPECT_EQ(view.webViewController(), nullptr);
    // Running after disposal fails without calling the builder again, so the build count below
    // stays at 1.
    EXPECT_EQ(errorOf(view.run()), "HiddenWebView già smontata");
    EXPECT_EQ(builds, 1);
}

TEST(MountedHiddenWebViewTest, NoHostOrNoPageInTimeFail) {
    test::FakeTimerSource timers;
    // This builder drops the callback it is given, so the page never reports a controller and only
    // the timer can end the wait.
    auto builder = [](MountedHiddenWebView::Created) { return std::make_shared<int>(1); };
    MountedHiddenWebView orphan(nullptr, timers, builder);
    EXPECT_EQ(errorOf(orphan.run()), "Manca HiddenWebViewHost sopra l'app");

    HiddenWebViewHost host;
    MountedHiddenWebView slow(&host, timers, builder);
    Task<void> run = slow.run();
    // The limit is 15 seconds: at 14,999 ms the task is still pending, and one more millisecond
    // fails it.
    timers.advance(14'999ms);
    EXPECT_FALSE(run.done());
    timers.advance(1ms);
    ASSERT_TRUE(run.done());
    EXPECT_EQ(errorOf(run), "the hidden page was not created in time");
    slow.dispose();
    EXPECT_TRUE(host.mounted().empty());
}

TEST(HiddenWebViewTest, BlockerRulesAdmitOnlyTheGivenOrigins) {
    const auto rules = nlohmann::json::parse(hiddenWebViewBlockerRules({"https://cdn.example.org"}));
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0]["action"]["type"], "block");
    EXPECT_EQ(rules[1]["trigger"]["url-filter"], "^https://cdn\\.example\\.org/");
    EXPECT_EQ(rules[1]["action"]["type"], "ignore-previous-rules");

    const auto wildcard = nlohmann::json::parse(hiddenWebViewBlockerRules({"https://*.example.org"}));
    EXPECT_EQ(wildcard[1]["trigger"]["url-filter"], "^https://[^/]*\\.example\\.org/");
}

// A real headless page: it loads a page from a loopback server, a script
// reads its DOM, a refused sub-resource never leaves, an HTTP error and an
// untrusted certificate reach their hooks.
TEST(HiddenWebViewTest, AHeadlessPageLoadsReadsAndRefuses) {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    test::FakeHttpServer server;
    test::FakeHttpServer outsider;
    // Its origin is on the allowed list below, so what stops the later navigation is the
    // certificate and not the blocker rules. The outsider server is left off that list on purpose
    // for the tracker image.
    test::FakeHttpServer untrusted{test::FakeTransport::untrustedTls};
    test::FakeReply page;
    page.contentType = "text/html";
    page.body = "<html><head><title>Harbour Lights</title></head><body><p id='chords'>G D Em C</p>"
                "<img src='" + outsider.baseUrl() + "/tracker.png'>"
                "<img src='" + server.baseUrl() + "/missing.png'></body></html>";
    // The reply is captured by value, so the route keeps its own copy.
    server.route("/song", [page](const test::RecordedRequest&) { return page; });
    server.route("/missing.png", [](const test::RecordedRequest&) { return test::FakeReply::withStatus(404); });

    HiddenWebViewHost host;
    std::vector<std::pair<std::string, int>> httpErrors;
    std::vector<std::string> untrustedSeen, navigations;
    HiddenWebViewController* created = nullptr;
    auto view = HiddenWebView::create(
        {.userAgent = "BrametTest/1.0"}, {.url = server.baseUrl() + "/song", .headers = {{"X-Song", "harbour"}}},
        {.onHttpError = [&](const std::string& uri, int status) { httpErrors.emplace_back(uri, status); },
         .onServerTrustChallenge = [&](const std::string& uri) { untrustedSeen.push_back(uri); },
         .allowedResourceOrigins = std::vector<std::string>{server.baseUrl(), untrusted.baseUrl(), "https://*.example.org"},
         .decideNavigation =
             [&](const std::string& uri) {
                 navigations.push_back(uri);
                 return HiddenNavigationDecision::allow;
             },
         .onWebViewCreated = [&](HiddenWebViewController& c) { created = &c; }});
    Task<void> run = view->run();
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return run.done(); }, 20));
    EXPECT_EQ(errorOf(run), "");
    EXPECT_EQ(created, view->webViewController());
    nlohmann::json text;
    // The script returns null while the paragraph is not in the document yet, so it is evaluated
    // again until it gives a string. Each read needs the main loop as well, hence the inner wait.
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] {
        Task<nlohmann::json> read = view->webViewController()->evaluate(
            "document.getElementById('chords') ? document.getElementById('chords').textContent : null");
        test::pumpMainContextUntil(nullptr, [&] { return read.done(); }, 20);
        if (!read.failed()) text = read.result();
        return text.is_string();
    }, 20));
    EXPECT_EQ(text, "G D Em C");
    // The missing image comes after the tracker in the markup, and its 404 is awaited before the
    // tracker's count is checked, so the zero is not read before the page has begun loading its
    // images.
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return !httpErrors.empty(); }, 20));
    EXPECT_EQ(httpErrors.front(), std::make_pair(server.baseUrl() + "/missing.png", 404));
    EXPECT_EQ(outsider.countFor("/tracker.png"), 0) << "a refused sub-resource is never requested";
    EXPECT_EQ(server.requests().front().header("X-Song"), std::optional<std::string>("harbour"));
    EXPECT_FALSE(navigations.empty());
    EXPECT_TRUE(host.mounted().empty()) << "the headless page never touches the host";

    // A page whose server presents a certificate nobody trusts does not load.
    Task<nlohmann::json> go = view->webViewController()->evaluate("window.location.href = '" + untrusted.baseUrl() +
                                                                  "/song'; true");
    // The script's own result is not awaited, since the navigation it starts may replace the page
    // before it answers; the trust hook is the signal that counts.
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return !untrustedSeen.empty(); }, 20));
    EXPECT_EQ(untrustedSeen.front(), untrusted.baseUrl() + "/song");
    // The TLS handshake ends before any HTTP request is sent, so the server has recorded none.
    EXPECT_TRUE(untrusted.requests().empty());

    Task<void> disposed = view->dispose();
    // Disposal completes at once here, with no turn of the main loop in between.
    EXPECT_TRUE(disposed.done());
    EXPECT_EQ(view->webViewController(), nullptr);
    EXPECT_EQ(errorOf(view->run()), "HiddenWebView già smontata");
}

}  // namespace
}  // namespace bramet
