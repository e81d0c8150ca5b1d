// The site page reader in real headless WebKit pages (under Xvfb) against a
// loopback stand-in for the search page, whose own script writes the hits a
// moment after loading: polls run every 100 ms here.

#include "features/ug_import/presentation/providers/headless_site_page_reader.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include "core/providers/glib_timer_source.hpp"
#include "features/ug_import/data/repositories/worship_together_repository.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "support/fake_http_server.hpp"
#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;

class ReaderHome : public ::testing::Environment {
public:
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
[[maybe_unused]] ::testing::Environment* const kHome = ::testing::AddGlobalTestEnvironment(new ReaderHome);

// The real page, counted when made and when disposed.
class CountedPage final : public HiddenWebView {
public:
    CountedPage(std::unique_ptr<HiddenWebView> page, int& disposed) : _page(std::move(page)), _disposed(disposed) {}
    Task<void> run() override { return _page->run(); }
    HiddenWebViewController* webViewController() override { return _page->webViewController(); }
    Task<void> dispose() override {
        ++_disposed;
        return _page->dispose();
    }
    Task<void> clearWebsiteData(HiddenWebViewData kind) override { return _page->clearWebsiteData(kind); }

private:
    std::unique_ptr<HiddenWebView> _page;
    int& _disposed;
};

struct ReaderOutcome {
    std::optional<std::string> json;
    std::string error;
    std::optional<UgImportFailure> failure;
};

ReaderOutcome readerOutcomeOf(const Task<std::string>& task) {
    ReaderOutcome out;
    try {
        out.json = task.result();
    } catch (const UgImportException& e) {
        out.failure = e.failure();
        out.error = e.what();
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    return out;
}

class HeadlessSitePageReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        site.route("/search-results/", [this](const test::RecordedRequest&) {
            test::FakeReply reply;
            reply.contentType = "text/html; charset=utf-8";
            // Asks for a script and an image elsewhere: neither may ever leave.
            reply.body = text + "<script src='" + outsider.baseUrl() + "/tracker.js'></script><img src='" +
                         outsider.baseUrl() + "/pixel.png'>";
            return reply;
        });
    }

    static std::string searchFor(const std::string& query, const std::string& extra = "") {
        return WorshipTogetherRepository::searchUrl(query, 1) + extra;
    }
    ReaderOutcome read(const std::string& url) {
        auto task = reader.read(url);
        EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return task.done(); }, 60));
        return readerOutcomeOf(task);
    }

    std::string text =
        test::readFile(test::sourceDir() / "tests/fixtures/song_sites/worship_together/search_results.html")
            .value_or("");
    test::FakeHttpServer site;
    test::FakeHttpServer outsider;
    int made = 0;
    int disposed = 0;
    HeadlessSitePageReader reader{
        SongSiteEndpoints({{"worship_together", site.baseUrl()}}), std::make_shared<GlibTimerSource>(),
        // A first page may take seconds while the web process starts, far more
        // on a loaded machine (a page that never writes takes all the polls).
        SitePageReaderTiming{.pollInterval = 100ms, .polls = 150, .probeTimeout = 3000ms},
        [this](HiddenWebViewSettings settings, HiddenWebViewRequest request, HiddenWebViewCallbacks callbacks) {
            ++made;
            return std::make_unique<CountedPage>(
                HiddenWebView::create(std::move(settings), std::move(request), std::move(callbacks)), disposed);
        }};
};

TEST_F(HeadlessSitePageReaderTest, HitsWrittenAfterLoadingAreReadAndNothingLeavesForOtherHosts) {
    const ReaderOutcome river = read(searchFor("river"));
    ASSERT_TRUE(river.json) << river.error;
    const auto hits = nlohmann::json::parse(*river.json);
    ASSERT_EQ(hits.size(), 3u) << *river.json;  // the album link is no song
    EXPECT_EQ(hits[0]["url"], "https://www.worshiptogether.com/songs/river-song/");
    EXPECT_EQ(hits[0]["title"], "River Song");
    EXPECT_EQ(hits[0]["heading"], "River Song - Sam Lowell, Dana Brooks");  // white space made single
    EXPECT_EQ(hits[1]["title"], "");
    const auto results = WorshipTogetherRepository::parseSearchResults(*river.json);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[1].title, "Quiet Water - Dana Brooks");
    EXPECT_TRUE(outsider.requests().empty()) << outsider.requests().front().path;

    // A count with no hits ends the polls with an empty list, not a time-out.
    const ReaderOutcome none = read(searchFor("nulla"));
    EXPECT_EQ(none.json, "[]") << none.error;
    EXPECT_EQ(made, 2);
    EXPECT_EQ(disposed, 2);
}

TEST_F(HeadlessSitePageReaderTest, TwoReadsInARowAndNoCookieOrStorageCarriesOver) {
    auto older = reader.read(searchFor("silenzio"));
    // The first page's web process may take as long to start as a whole read.
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return site.countFor("/search-results/") >= 1; }, 60));
    auto newer = reader.read(searchFor("river"));
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return older.done() && newer.done(); }, 60));
    EXPECT_EQ(readerOutcomeOf(older).error, "Cancelled");
    ASSERT_TRUE(readerOutcomeOf(newer).json) << readerOutcomeOf(newer).error;
    EXPECT_EQ(nlohmann::json::parse(*readerOutcomeOf(newer).json).size(), 3u);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(disposed, 2);

    // Both earlier pages wrote a cookie and local storage; a new read finds neither, twice.
    for (int visit = 0; visit < 2; ++visit) {
        const ReaderOutcome seen = read(searchFor("visita"));
        ASSERT_TRUE(seen.json) << seen.error;
        EXPECT_EQ(nlohmann::json::parse(*seen.json)[0]["title"], "cookie=;storage=") << visit;
    }
}

TEST_F(HeadlessSitePageReaderTest, APageSentToAnotherHostIsStoppedThere) {
    const ReaderOutcome moved = read(searchFor("altrove", "&to=" + WorshipTogetherRepository::encodeUriComponent(
                                                                 outsider.baseUrl() + "/elsewhere")));
    EXPECT_EQ(site.countFor("/search-results/"), 1);
    EXPECT_FALSE(moved.json);
    EXPECT_EQ(moved.failure, UgImportFailure::structureChanged) << moved.error;
    EXPECT_EQ(outsider.countFor("/elsewhere"), 0);
    EXPECT_EQ(disposed, made);
}

}  // namespace
}  // namespace bramet
