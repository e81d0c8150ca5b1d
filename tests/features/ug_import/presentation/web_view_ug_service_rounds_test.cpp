// The page loader's rounds on a hand-moved clock with a scripted page in
// place of WebKit: every way a load ends disposes its page and clears its
// data, a failing clean-up never replaces the load's result, and a cancel
// or a newer load ends the older one within one round.

#include <gtest/gtest.h>

#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/presentation/providers/web_view_ug_service.hpp"
#include "support/fake_timer_source.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;

constexpr const char* kData = R"({"store":{"page":{"data":{}}}})";

// A page whose scripts answer what the test says, round by round.
class ScriptedUgPage final : public HiddenWebView, public HiddenWebViewController {
public:
    ScriptedUgPage(HiddenWebViewCallbacks callbacks, std::vector<std::string>& log)
        : callbacks(std::move(callbacks)), _log(log) {}

    Task<void> run() override {
        callbacks.onWebViewCreated(*this);
        co_return;
    }
    HiddenWebViewController* webViewController() override { return disposed ? nullptr : this; }
    Task<void> dispose() override {
        _log.push_back("dispose");
        disposed = true;
        co_return;
    }
    Task<void> clearWebsiteData(HiddenWebViewData kind) override {
        _log.push_back(kind == HiddenWebViewData::cookies   ? "clear cookies"
                       : kind == HiddenWebViewData::storage ? "clear storage"
                                                            : "clear cache");
        // The cookie store refuses: the load's own result must still come back.
        if (kind == HiddenWebViewData::cookies) throw std::runtime_error("cookie store busy");
        co_return;
    }
    Task<nlohmann::json> evaluate(std::string script) override {
        ++evaluations;
        if (duringEvaluate) duringEvaluate(*this);
        if (script == "window.__ug_raw_js_store" && published) co_return nlohmann::json(kData);
        co_return nlohmann::json(nullptr);
    }
    void stopLoading() override {}
    Task<void> addUserScript(std::string) override { co_return; }

    HiddenWebViewCallbacks callbacks;
    // What the page reports while a script runs.
    std::function<void(ScriptedUgPage&)> duringEvaluate;
    bool published = false;
    bool disposed = false;
    int evaluations = 0;

private:
    std::vector<std::string>& _log;
};

class WebViewUGServiceRoundsTest : public ::testing::Test {
protected:
    std::shared_ptr<test::FakeTimerSource> timers = std::make_shared<test::FakeTimerSource>();
    std::vector<std::string> log;
    std::vector<ScriptedUgPage*> pages;  // a page is gone once its load has ended
    WebViewUGService service{SongSiteEndpoints(std::map<std::string, std::string>{{"ultimate_guitar", "http://127.0.0.1:9"}}),
                             timers,
                             UgPageLoaderTiming{.pollInterval = 500ms, .rounds = 60, .probeTimeout = 3000ms},
                             [this](HiddenWebViewSettings, HiddenWebViewRequest, HiddenWebViewCallbacks callbacks) {
                                 auto page = std::make_unique<ScriptedUgPage>(std::move(callbacks), log);
                                 pages.push_back(page.get());
                                 return page;
                             }};

    Task<std::string> start(const char* path = "/tab/a/b-1") {
        auto task = service.loadAndExtract(std::string("https://tabs.ultimate-guitar.com") + path);
        const std::size_t before = pages.size();
        // The host name lookup answers on the main loop; then the page exists.
        EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return pages.size() > before || task.done(); }, 10));
        return task;
    }
    static std::string errorOf(const Task<std::string>& task) {
        try {
            task.result();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

};

const std::vector<std::string> kServiceEnded{"clear cookies", "clear storage", "clear cache", "dispose"};

TEST_F(WebViewUGServiceRoundsTest, DataPublishedLaterComesBackAndThePageIsCleared) {
    auto task = start();
    ASSERT_EQ(pages.size(), 1u);
    timers->advance(500ms);
    timers->advance(500ms);
    EXPECT_FALSE(task.done());
    pages[0]->published = true;
    timers->advance(500ms);
    ASSERT_TRUE(task.done());
    EXPECT_EQ(task.result(), kData);
    EXPECT_EQ(log, kServiceEnded);
}

TEST_F(WebViewUGServiceRoundsTest, AMissingPageGetsTenMoreRoundsThenFails) {
    auto task = start();
    pages[0]->callbacks.onMainFrameHttpError(404);
    for (int round = 0; round < 10 && !task.done(); ++round) timers->advance(500ms);
    EXPECT_FALSE(task.done());
    timers->advance(500ms);
    ASSERT_TRUE(task.done());
    try {
        task.result();
        ADD_FAILURE();
    } catch (const UgImportException& e) {
        EXPECT_EQ(e.failure(), UgImportFailure::structureChanged);
        EXPECT_EQ(e.detail(), "la pagina principale ha risposto 404");
    }
    EXPECT_EQ(log, kServiceEnded);
}

// An error page may carry data too: its status, told while the page is
// being read, fails the load instead of the page's data coming back.
TEST_F(WebViewUGServiceRoundsTest, AnErrorStatusToldWhileTheDataIsReadFailsTheLoad) {
    auto task = start();
    pages[0]->published = true;
    pages[0]->duringEvaluate = [](ScriptedUgPage& page) { page.callbacks.onMainFrameHttpError(503); };
    timers->advance(500ms);
    ASSERT_TRUE(task.done());
    try {
        task.result();
        ADD_FAILURE() << "the error page's data came back";
    } catch (const UgImportException& e) {
        EXPECT_EQ(e.failure(), UgImportFailure::siteUnavailable);
        EXPECT_EQ(e.detail(), "la pagina principale ha risposto 503");
    }
    EXPECT_EQ(log, kServiceEnded);
}

TEST_F(WebViewUGServiceRoundsTest, AnEndedWebProcessFailsAtTheNextRound) {
    auto task = start();
    pages[0]->callbacks.onWebProcessTerminated();
    timers->advance(500ms);
    ASSERT_TRUE(task.done());
    try {
        task.result();
        ADD_FAILURE();
    } catch (const UgImportException& e) {
        EXPECT_EQ(e.failure(), UgImportFailure::siteUnavailable);
    }
}

TEST_F(WebViewUGServiceRoundsTest, CancelAndANewerLoadEndTheOlderWithinOneRound) {
    auto cancelled = start();
    service.cancel();
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return log == kServiceEnded; }, 5));
    timers->advance(500ms);
    ASSERT_TRUE(cancelled.done());
    EXPECT_EQ(errorOf(cancelled), "Cancelled");
    EXPECT_EQ(log, kServiceEnded) << "the cancelled load leaves its page to the cancel";

    log.clear();
    auto older = start("/tab/a/older-2");
    auto newer = start("/tab/a/newer-3");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(log, kServiceEnded) << "the newer load ends the older page before it makes its own";
    pages[2]->published = true;
    timers->advance(500ms);
    ASSERT_TRUE(older.done() && newer.done());
    EXPECT_EQ(errorOf(older), "Cancelled");
    EXPECT_EQ(newer.result(), kData);
}

}  // namespace
}  // namespace bramet
