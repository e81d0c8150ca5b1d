// The site page reader's polls on a hand-moved clock with a scripted page in
// place of WebKit: when it returns, how a missing page and an ended page
// process count, and that every read ends with its page's data cleared and
// the page disposed, whatever the clean-up says.

#include <gtest/gtest.h>

#include <deque>

#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/presentation/providers/headless_site_page_reader.hpp"
#include "support/fake_timer_source.hpp"
#include "support/log_capture.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSearch =
    "https://www.worshiptogether.com/search-results/#?cludoquery=river&cludoCategory=Songs&cludopage=1";

// A page whose results script answers what the test says.
class ScriptedPage final : public HiddenWebView, public HiddenWebViewController {
public:
    ScriptedPage(HiddenWebViewRequest request, HiddenWebViewCallbacks callbacks, std::vector<std::string>& log,
                 int& pollsSeen)
        : request(std::move(request)), callbacks(std::move(callbacks)), _log(log), _pollsSeen(pollsSeen) {}

    Task<void> run() override { co_return; }
    HiddenWebViewController* webViewController() override { return disposed ? nullptr : this; }
    Task<void> dispose() override {
        _log.push_back("dispose");
        disposed = true;
        co_return;
    }
    Task<void> clearWebsiteData(HiddenWebViewData kind) override {
        _log.push_back(kind == HiddenWebViewData::cookies ? "clear cookies" : "clear storage");
        if (kind == HiddenWebViewData::cookies && cookiesRefuse) throw std::runtime_error("cookie store busy");
        co_return;
    }
    Task<nlohmann::json> evaluate(std::string) override {
        ++polls;
        ++_pollsSeen;
        if (duringEvaluate) duringEvaluate(*this);
        if (results) co_return nlohmann::json(*results);
        co_return nlohmann::json("");
    }
    void stopLoading() override {}

    HiddenWebViewRequest request;
    HiddenWebViewCallbacks callbacks;
    // What the page reports while its script runs.
    std::function<void(ScriptedPage&)> duringEvaluate;
    std::optional<std::string> results;
    bool cookiesRefuse = false;
    bool disposed = false;
    int polls = 0;

private:
    std::vector<std::string>& _log;
    int& _pollsSeen;  // outlives the page, which the reader frees when its read ends
};

struct RoundsOutcome {
    std::optional<std::string> json;
    std::string error;
    std::optional<UgImportFailure> failure;
    std::optional<std::string> detail;
};

RoundsOutcome roundsOutcomeOf(const Task<std::string>& task) {
    RoundsOutcome out;
    try {
        out.json = task.result();
    } catch (const UgImportException& e) {
        out.failure = e.failure();
        out.detail = e.detail();
        out.error = e.what();
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    return out;
}

class SitePageReaderRoundsTest : public ::testing::Test {
protected:
    std::shared_ptr<test::FakeTimerSource> timers = std::make_shared<test::FakeTimerSource>();
    std::vector<std::string> log;
    std::vector<ScriptedPage*> pages;  // a page is gone once its read has ended
    std::deque<int> pollsOf;           // each page's polls, still there after the page is gone
    bool cookiesRefuse = false;
    std::optional<std::string> firstResults;
    HeadlessSitePageReader reader{
        SongSiteEndpoints(std::map<std::string, std::string>{{"worship_together", "http://127.0.0.1:9"}}), timers,
        SitePageReaderTiming{.pollInterval = 400ms, .polls = 50, .probeTimeout = 3000ms},
        [this](HiddenWebViewSettings settings, HiddenWebViewRequest request, HiddenWebViewCallbacks callbacks) {
            EXPECT_TRUE(settings.javaScript && settings.domStorage && !settings.loadImages);
            auto page = std::make_unique<ScriptedPage>(std::move(request), std::move(callbacks), log,
                                                       pollsOf.emplace_back(0));
            page->cookiesRefuse = cookiesRefuse;
            page->results = firstResults;
            pages.push_back(page.get());
            return page;
        }};

    Task<std::string> start(const std::string& url = kSearch) {
        auto task = reader.read(url);
        const std::size_t before = pages.size();
        // The host name lookup answers on the main loop; then the page exists.
        EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return pages.size() > before || task.done(); }, 10));
        return task;
    }
};

const std::vector<std::string> kEnded{"clear cookies", "clear storage", "dispose"};

TEST_F(SitePageReaderRoundsTest, ResultsOnTheFirstPollComeBackWithoutAWait) {
    auto task = start();
    ASSERT_EQ(pages.size(), 1u);
    // The page loads from the moved origin, fragment and all.
    EXPECT_EQ(pages[0]->request.url,
              "http://127.0.0.1:9/search-results/#?cludoquery=river&cludoCategory=Songs&cludopage=1");
    EXPECT_FALSE(task.done());
    pages[0]->results = "[]";
    timers->advance(400ms);
    ASSERT_TRUE(task.done());
    EXPECT_EQ(roundsOutcomeOf(task).json, "[]");

    log.clear();
    firstResults = R"([{"url":"x"}])";
    auto ready = start();
    // The next page has its results at the first poll: no clock move at all.
    ASSERT_TRUE(ready.done());
    EXPECT_EQ(pollsOf[1], 1);
    EXPECT_EQ(roundsOutcomeOf(ready).json, R"([{"url":"x"}])");
    EXPECT_EQ(log, kEnded);
}

TEST_F(SitePageReaderRoundsTest, AddressesOutsideTheSiteMakeNoPage) {
    for (const char* url : {"http://www.worshiptogether.com/search-results/", "https://u@www.worshiptogether.com/",
                            "https://example.org/search-results/"}) {
        auto task = reader.read(url);
        ASSERT_TRUE(task.done()) << url;
        EXPECT_EQ(roundsOutcomeOf(task).error, "URL non ammesso") << url;
    }
    EXPECT_TRUE(pages.empty());
}

TEST_F(SitePageReaderRoundsTest, TheMainDocumentsFailuresByWhenTheyCount) {
    struct Case {
        const char* name;
        std::function<void(ScriptedPage&)> happen;
        int resultsAtPoll;  // -1: never
        int polls;          // clock moves until the read ends (the first poll needs none)
        std::optional<UgImportFailure> failure;
        std::string detail;
    };
    const Case cases[] = {
        // Told after the first poll: seen at the second, failed at the twelfth.
        {"a 404 gets ten more polls", [](ScriptedPage& p) { p.callbacks.onMainFrameHttpError(404); }, -1, 11,
         UgImportFailure::structureChanged, "la pagina principale ha risposto 404"},
        {"results within them still count", [](ScriptedPage& p) { p.callbacks.onMainFrameHttpError(404); }, 7, 8,
         std::nullopt, ""},
        {"a 503 ends at the next poll", [](ScriptedPage& p) { p.callbacks.onMainFrameHttpError(503); }, -1, 1,
         UgImportFailure::siteUnavailable, "la pagina principale ha risposto 503"},
        {"a load error ends at the next poll", [](ScriptedPage& p) { p.callbacks.onError("x", "refused"); }, -1, 1,
         UgImportFailure::siteUnavailable, "la pagina principale non si è caricata"},
        // An error page may write results too: they are not the site's answer.
        {"a 503 told while the results are read",
         [](ScriptedPage& p) {
             p.results = "[]";
             p.duringEvaluate = [](ScriptedPage& q) { q.callbacks.onMainFrameHttpError(503); };
         },
         -1, 1, UgImportFailure::siteUnavailable, "la pagina principale ha risposto 503"},
        {"no results at all", [](ScriptedPage&) {}, -1, 50, UgImportFailure::structureChanged,
         "la pagina non ha scritto i risultati"},
    };
    for (const auto& c : cases) {
        log.clear();
        auto task = start();
        ScriptedPage& page = *pages.back();
        c.happen(page);
        int polls = 0;
        while (!task.done() && polls < 60) {
            if (polls == c.resultsAtPoll) page.results = "[]";
            timers->advance(400ms);
            ++polls;
        }
        ASSERT_TRUE(task.done()) << c.name;
        const RoundsOutcome outcome = roundsOutcomeOf(task);
        EXPECT_EQ(polls, c.polls) << c.name;
        EXPECT_EQ(outcome.failure, c.failure) << c.name << " " << outcome.error;
        if (c.failure) {
            EXPECT_EQ(outcome.detail, c.detail) << c.name;
        }
        EXPECT_EQ(log, kEnded) << c.name;
    }
}

TEST_F(SitePageReaderRoundsTest, AnEndedPageProcessEndsTheReadAtOnce) {
    auto task = start();
    pages[0]->callbacks.onWebProcessTerminated();
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return task.done(); }, 5));
    EXPECT_EQ(roundsOutcomeOf(task).failure, UgImportFailure::siteUnavailable);
    EXPECT_EQ(log, kEnded);
}

TEST_F(SitePageReaderRoundsTest, ANewerReadCancelsTheOlderAndEachPageEndsOnce) {
    auto older = start();
    auto newer = start();
    ASSERT_EQ(pages.size(), 2u);
    // The older read's page went before the newer one was made; the older read
    // notices without a poll's wait.
    EXPECT_EQ(log, kEnded);
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return older.done(); }, 5));
    EXPECT_EQ(roundsOutcomeOf(older).error, "Cancelled");
    pages[1]->results = "[]";
    timers->advance(400ms);
    ASSERT_TRUE(newer.done());
    EXPECT_EQ(roundsOutcomeOf(newer).json, "[]");
    const std::vector<std::string> both{"clear cookies", "clear storage", "dispose",
                                       "clear cookies", "clear storage", "dispose"};
    EXPECT_EQ(log, both);

    auto cancelled = start();
    reader.cancel();
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return cancelled.done(); }, 5));
    EXPECT_EQ(roundsOutcomeOf(cancelled).error, "Cancelled");
    EXPECT_EQ(pages.size(), 3u);
}

TEST_F(SitePageReaderRoundsTest, AFailedCleanUpIsToldAndTheReadsResultStands) {
    cookiesRefuse = true;
    test::LogCapture capture;
    auto task = start();
    pages[0]->results = "[]";
    timers->advance(400ms);
    ASSERT_TRUE(task.done());
    EXPECT_EQ(roundsOutcomeOf(task).json, "[]");
    // The storage is not tried after the cookies failed; the page goes all the same.
    EXPECT_EQ(log, (std::vector<std::string>{"clear cookies", "dispose"}));
    const auto lines = capture.linesTagged("SiteReader");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "site_cleanup_failed cookie store busy"), lines.end());
}

}  // namespace
}  // namespace bramet
