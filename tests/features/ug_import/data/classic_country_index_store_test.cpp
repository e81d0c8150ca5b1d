/*
 * Tests a song index that joins a shipped list with additions found on the site. A refresh reads
 * the sitemap, fetches the pages it does not know yet in name order, and records songs and skipped
 * pages in a text file that a later store reads back. That file also carries the time of the last
 * complete check or partial run, which decides whether refreshIfStale() does anything. The tests
 * move a fake clock to cross those waits, and build a second store over the same folder to stand
 * for the next run of the app. Server counts show which pages were really asked for.
 */
#include "features/ug_import/data/services/classic_country_index_store.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "core/utils/asset_bundle.hpp"
#include "support/fake_http_server.hpp"
#include "support/fake_timer_source.hpp"
#include "support/main_loop_pump.hpp"
#include "support/log_capture.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeReply;

FakeReply html(std::string body, int status = 200) {
    FakeReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = "text/html; charset=utf-8";
    return reply;
}

// The store takes title and artist from the title element: songPage("Song 39", "Band") ends up as
// the fields "Song 39" and "Band" in the additions file.
FakeReply songPage(const std::string& title, const std::string& artist) {
    return html("<html><head><title>" + title + " Lyrics and Chords | " + artist +
                " | Classic Country</title></head><body><pre>" + title +
                "\nG        C\nOn the porch at night\nD        G\nsinging low\n</pre></body></html>");
}

// The entries carry the site's public host, while the pages are scripted on the fake server, so
// the store has to go through its endpoints to reach them. A page is known by its file name
// without ".html".
std::string sitemap(const std::vector<std::string>& pages) {
    std::string xml = "<?xml version=\"1.0\"?><urlset>";
    for (const auto& page : pages) {
        xml += "<url><loc>https://www.classic-country-song-lyrics.com/" + page + ".html</loc></url>\n";
    }
    return xml + "</urlset>";
}

// Runs whatever is ready on the default context without blocking. Used before checking that
// something did not happen, so that a request sent too early has had its chance to go out.
void drainMainLoop() {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

// The zero padding makes name order equal to number order: without it "new_10" would sort before
// "new_2", and the page left over by the 40-page limit would be another one.
std::string newPage(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "new_%02d_lyrics", i);
    return name;
}

// The real client, except that asking for a page named "broken" fails in a
// way no site answer does (the kind of failure that ends a refresh).
class BreakingClient final : public HttpClient {
public:
    // Not a coroutine, so the exception leaves the call itself instead of being stored in a
    // returned task.
    Task<HttpResponse> get(HttpRequest request) override {
        if (request.url.find("broken") != std::string::npos) throw std::runtime_error("client broke");
        return _real.get(std::move(request));
    }

private:
    SoupHttpClient _real;
};

// The real client, noting the time limit each path was asked with.
class NotingClient final : public HttpClient {
public:
    Task<HttpResponse> get(HttpRequest request) override {
        // Skips the two slashes after the scheme, then takes everything from the next slash on: a
        // host followed by /a_lyrics.html gives "/a_lyrics.html".
        const auto path = request.url.substr(request.url.find('/', request.url.find("//") + 2));
        // Must be read before the request is moved into the real client on the next line.
        limits[path] = request.timeout;
        return _real.get(std::move(request));
    }
    std::map<std::string, std::chrono::milliseconds> limits;

private:
    SoupHttpClient _real;
};

class ClassicCountryIndexStoreTest : public ::testing::Test {
protected:
    template <typename T>
    static Task<T> wait(Task<T> task) {
        runUntilDone(task);
        return task;
    }

    // Each call builds a new store over the same folder, assets and clock, so a second one sees
    // only what the first left on disk. Without a client given, the real one is used.
    std::unique_ptr<ClassicCountryIndexStore> makeStore(std::shared_ptr<HttpClient> client = nullptr,
                                                        std::shared_ptr<TimerSource> timers = nullptr) {
        ClassicCountryIndexStore::Options options;
        options.timers = std::move(timers);
        options.client = client ? client : std::make_shared<SoupHttpClient>();
        options.assets = assets;
        // The folder is not created by the fixture; the store has to make it when it first writes.
        options.dataFolder = [folder = dir.path() / "data"] { return folder; };
        // Reads the fixture's time at each call, so a test can move "now" under a store that
        // already exists. The store must not outlive the fixture.
        options.clock = [this] { return now; };
        options.endpoints = SongSiteEndpoints({{"classic_country", server.baseUrl()}});
        return std::make_unique<ClassicCountryIndexStore>(std::move(options));
    }
    // The marker tells a file that was never written from one that is there but empty.
    std::string additions() {
        return test::readFile(dir.path() / "data" / "classic_country_additions.txt").value_or("<none>");
    }
    // The shipped page is put in every sitemap, so each refresh also has to recognise a page it
    // already knows.
    void serve(const std::vector<std::string>& pages) {
        std::vector<std::string> all{"old_lyrics"};
        all.insert(all.end(), pages.begin(), pages.end());
        server.script("/V5nxhVw7.xml", {html(sitemap(all))});
    }

    void SetUp() override {
        // One song per line, as page name, title and artist separated by tabs; this song is the
        // only one the tests ship.
        assets->put("assets/sites/classic_country.txt",
                    "# classic-country-song-lyrics.com: pagina, titolo, artista\nold_lyrics\tOld River\tShipped Band\n");
    }

    FakeHttpServer server;
    test::TempDir dir;
    std::shared_ptr<MemoryAssetBundle> assets = std::make_shared<MemoryAssetBundle>();
    DateTime now = DateTime::utc(DateTime::Microseconds(std::chrono::seconds(1'800'000'000)));
};

TEST_F(ClassicCountryIndexStoreTest, FortyOneNewPagesAreFetchedOverTwoRunsAndOnlyTheSecondSetsTheTime) {
    std::vector<std::string> pages;
    for (int i = 40; i >= 0; --i) pages.push_back(newPage(i));  // fetched in name order, not sitemap order
    serve(pages);
    for (int i = 0; i <= 40; ++i) server.script("/" + newPage(i) + ".html", {songPage("Song " + std::to_string(i), "Band")});
    auto store = makeStore();

    const auto first = wait(store->refresh());
    ASSERT_FALSE(first.failed());
    // The result counts the songs added. A run fetches at most 40 new pages, so of the 41 the last
    // in name order, new_40, is left.
    EXPECT_EQ(first.result(), 40);
    EXPECT_EQ(server.countFor("/" + newPage(39) + ".html"), 1);
    EXPECT_EQ(server.countFor("/" + newPage(40) + ".html"), 0);
    EXPECT_EQ(server.countFor("/old_lyrics.html"), 0);
    // A check time here would make the store wait a week with new_40 still unread; a partial run
    // is marked separately.
    EXPECT_FALSE(store->lastCheck());
    EXPECT_EQ(additions().find("# checked"), std::string::npos);
    EXPECT_NE(additions().find("new_39_lyrics\tSong 39\tBand\n"), std::string::npos);
    EXPECT_EQ(store->snapshot().search("song").size(), 40u);

    // A run that left pages for later waits a day for the next.
    wait(store->refreshIfStale());
    // The clock has not moved since the partial run, so the sitemap count stays at the one read by
    // refresh().
    EXPECT_EQ(server.countFor("/V5nxhVw7.xml"), 1);
    ASSERT_TRUE(store->lastPartialRun());
    EXPECT_NE(additions().find("# partial: "), std::string::npos) << additions();
    // Exactly 24 hours is already enough for the next run.
    now = DateTime::utc(now.instant() + std::chrono::hours(24));
    const auto second = wait(store->refreshIfStale());
    ASSERT_FALSE(second.failed());
    EXPECT_EQ(server.countFor("/" + newPage(40) + ".html"), 1);
    EXPECT_EQ(server.countFor("/" + newPage(39) + ".html"), 1);
    ASSERT_TRUE(store->lastCheck());
    EXPECT_TRUE(store->lastCheck()->isSameInstant(now));
    // The check time must be the very first line with the header right after it, so no partial
    // line is left between them.
    EXPECT_EQ(additions().rfind("# checked: 2027-01-16T08:00:00.000Z\n# classic-country-song-lyrics.com", 0), 0u)
        << additions();
    EXPECT_FALSE(store->lastPartialRun()) << "a complete check ends the daily runs";

    // Within a week nothing is asked; after it the sitemap is read again.
    now = DateTime::utc(now.instant() + std::chrono::hours(24 * 6));
    // Six days after the complete check the count stays at 2; two days more make eight, past the
    // week, and the sitemap is read a third time.
    wait(store->refreshIfStale());
    EXPECT_EQ(server.countFor("/V5nxhVw7.xml"), 2);
    now = DateTime::utc(now.instant() + std::chrono::hours(24 * 2));
    wait(store->refreshIfStale());
    EXPECT_EQ(server.countFor("/V5nxhVw7.xml"), 3);
    EXPECT_EQ(server.countFor("/" + newPage(40) + ".html"), 1);

    // The next run of the app reads the additions and the time back.
    auto later = makeStore();
    const auto loaded = wait(later->load());
    ASSERT_FALSE(loaded.failed());
    EXPECT_EQ(loaded.result().search("song 40").front().title, "Song 40");
    EXPECT_EQ(loaded.result().search("old river").front().artist, "Shipped Band");
    ASSERT_TRUE(later->lastCheck());
    // The third run found nothing new but was still a complete check, so it moved the time to the
    // eighth day.
    EXPECT_TRUE(later->lastCheck()->isSameInstant(now));
}

TEST_F(ClassicCountryIndexStoreTest, PagesThatAreGoneOrNoSongsAreSkippedAndAFlakyOneIsTriedAgain) {
    serve({"gone_lyrics", "withdrawn_lyrics", "about_lyrics", "flaky_lyrics", "good_lyrics"});
    server.script("/gone_lyrics.html", {html("<h1>Not found</h1>", 404)});
    server.script("/withdrawn_lyrics.html", {html("<h1>Gone</h1>", 410)});
    server.script("/about_lyrics.html", {html("<html><head><title>About Us</title></head><body>Hi</body></html>")});
    // The replies are used in order: the first run gets the 503, the second gets the song.
    server.script("/flaky_lyrics.html", {html("<h1>Busy</h1>", 503), songPage("Flaky", "Late Band")});
    server.script("/good_lyrics.html", {songPage("Good Morning", "Early Band")});
    test::LogCapture logs;
    auto store = makeStore();

    const auto run = wait(store->refresh());
    ASSERT_FALSE(run.failed());
    EXPECT_EQ(run.result(), 1);
    EXPECT_TRUE(logs.any("[UGImport] classic_country_page flaky_lyrics ")) << testing::PrintToString(logs.lines());
    // Songs come first, then the pages not to ask for again, marked with "!" and sorted by name. A
    // 404, a 410 and a page that holds no song all land there; the 503 page is in neither group,
    // which is what lets it be tried again.
    EXPECT_NE(additions().find("good_lyrics\tGood Morning\tEarly Band\n!about_lyrics\n!gone_lyrics\n!withdrawn_lyrics\n"),
              std::string::npos)
        << additions();
    EXPECT_TRUE(store->lastCheck());  // every new page was seen

    // A later run asks only for the page that failed for another reason.
    wait(store->refresh());
    // One request per run, so a failed page is not retried within the same run. Unlike
    // refreshIfStale(), refresh() goes ahead although the check time was just set.
    EXPECT_EQ(server.countFor("/flaky_lyrics.html"), 2);
    EXPECT_EQ(server.countFor("/gone_lyrics.html"), 1);
    EXPECT_EQ(server.countFor("/about_lyrics.html"), 1);
    EXPECT_EQ(store->snapshot().search("flaky").size(), 1u);
}

TEST_F(ClassicCountryIndexStoreTest, ARunThatBreaksMidwayKeepsWhatItFoundAndTheOldCheckTime) {
    // The failing page sits in the middle by name, so there is one page to keep before it and one
    // that must not be reached after it.
    serve({"a_lyrics", "broken_lyrics", "c_lyrics"});
    server.script("/a_lyrics.html", {songPage("Apple Blossom", "Orchard")});
    server.script("/c_lyrics.html", {songPage("Cherry Lane", "Orchard")});
    test::LogCapture logs;
    auto store = makeStore(std::make_shared<BreakingClient>());

    const auto run = wait(store->refresh());
    ASSERT_TRUE(run.failed());
    EXPECT_THROW(run.result(), std::runtime_error);
    // The song found before the failure is already on disk, so a failed run loses none of its
    // work.
    EXPECT_NE(additions().find("a_lyrics\tApple Blossom\tOrchard\n"), std::string::npos) << additions();
    EXPECT_EQ(server.countFor("/c_lyrics.html"), 0);
    EXPECT_FALSE(store->lastCheck());
    EXPECT_EQ(store->snapshot().search("apple").size(), 1u);

    // Through the stale check (a day later: the run left pages for later) the
    // same failure is only logged.
    now = DateTime::utc(now.instant() + std::chrono::hours(24));
    // The failed run counts as partial, hence the day's wait. The broken page then throws again,
    // but refreshIfStale() logs the error instead of passing it on as refresh() does.
    EXPECT_FALSE(wait(store->refreshIfStale()).failed());
    EXPECT_TRUE(logs.any("[UGImport] classic_country_refresh client broke")) << testing::PrintToString(logs.lines());
}

TEST_F(ClassicCountryIndexStoreTest, RefreshesAskedTogetherShareOneRun) {
    serve({"good_lyrics"});
    server.script("/good_lyrics.html", {songPage("Good Morning", "Early Band")});
    auto store = makeStore();
    // Both tasks are made before the main loop runs, so the second call meets a run still in
    // progress.
    auto one = store->refresh();
    auto two = store->refresh();
    EXPECT_TRUE(store->refreshing());
    runUntilDone(one);
    runUntilDone(two);
    EXPECT_EQ(one.result(), 1);
    // The second caller gets the shared run's count, not 0 for having found nothing new itself.
    EXPECT_EQ(two.result(), 1);
    EXPECT_EQ(server.countFor("/V5nxhVw7.xml"), 1);
    EXPECT_FALSE(store->refreshing());
}

TEST_F(ClassicCountryIndexStoreTest, AFailingSitemapChangesNothingAndIsOnlyLogged) {
    server.script("/V5nxhVw7.xml", {html("<h1>Down</h1>", 503)});
    test::LogCapture logs;
    auto store = makeStore();
    const auto run = wait(store->refreshIfStale());
    EXPECT_FALSE(run.failed());
    EXPECT_TRUE(logs.any("[UGImport] classic_country_refresh ")) << testing::PrintToString(logs.lines());
    EXPECT_FALSE(store->lastCheck());
    // No file at all means no partial mark either. That is why the next call may try again at
    // once, where a run stopped at a song page waits a day.
    EXPECT_EQ(additions(), "<none>");
    EXPECT_EQ(store->snapshot().search("old").size(), 1u);
    // The next search tries again.
    wait(store->refreshIfStale());
    EXPECT_EQ(server.countFor("/V5nxhVw7.xml"), 2);
}

TEST_F(ClassicCountryIndexStoreTest, ASitemapAsLargeAsAllowedHasTimeToArriveOnASlowLine) {
    serve({"good_lyrics"});
    server.script("/good_lyrics.html", {songPage("Good Morning", "Early Band")});
    auto client = std::make_shared<NotingClient>();
    auto store = makeStore(client);
    ASSERT_FALSE(wait(store->refresh()).failed());

    // At 1 Mbit/s the largest sitemap read takes over two minutes; a page keeps its own limit.
    const auto atOneMegabit = std::chrono::seconds(ClassicCountryIndexStore::kSitemapMaxBytes * 8 / 1'000'000);
    // Checked first because operator[] on a missing path would insert a zero limit, and the next
    // check would fail for a misleading reason.
    ASSERT_TRUE(client->limits.contains("/V5nxhVw7.xml"));
    // Bytes times 8 over 1,000,000 bits a second gives whole seconds, rounded down: 20,000,000
    // bytes would need 160 seconds.
    EXPECT_GE(client->limits["/V5nxhVw7.xml"], atOneMegabit);
    EXPECT_EQ(client->limits["/good_lyrics.html"], SitePageOptions{}.timeout);
}

// A site that refuses this device, or a network gone, ends the run at once:
// the pages after it are not asked for, and the next run waits a day.
TEST_F(ClassicCountryIndexStoreTest, ARefusedOrOfflineRunStopsAtOnceAndTheNextWaitsADay) {
    struct Case {
        const char* name;
        FakeReply answer;
    };
    const Case cases[] = {
        {"too many requests", html("<h1>Slow down</h1>", 429)},
        {"forbidden", html("<h1>No</h1>", 403)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the additions and the partial mark of the previous case; the server and its
        // counts live on.
        std::filesystem::remove_all(dir.path() / "data");
        // Gives "too" and "for", so the pages become too_a_lyrics and for_a_lyrics, and a count of
        // 0 for the third page belongs to this case alone.
        const std::string p = std::string(c.name).substr(0, 3);  // pages of this case alone
        const std::string a = p + "_a_lyrics", b = p + "_b_lyrics", cc = p + "_c_lyrics";
        serve({a, b, cc});
        server.script("/" + a + ".html", {songPage("Apple Blossom", "Orchard")});
        server.script("/" + b + ".html", {c.answer});
        server.script("/" + cc + ".html", {songPage("Cherry Lane", "Orchard")});
        // Taken as a base because the sitemap path is shared by the cases and its count keeps
        // growing.
        const int sitemaps = server.countFor("/V5nxhVw7.xml");
        test::LogCapture logs;
        auto store = makeStore();
        const auto run = wait(store->refresh());
        EXPECT_TRUE(run.failed());
        EXPECT_EQ(server.countFor("/" + cc + ".html"), 0) << "the run went on after a refusal";
        EXPECT_TRUE(logs.any("[UGImport] classic_country_run_stopped " + b + " blocked:"))
            << testing::PrintToString(logs.lines());
        EXPECT_EQ(store->snapshot().search("apple").size(), 1u) << "what was found before stays";
        EXPECT_FALSE(store->lastCheck());
        // The run failed, yet it still leaves the mark that holds back the next one.
        ASSERT_TRUE(store->lastPartialRun());

        const auto at = now;
        now = DateTime::utc(at.instant() + std::chrono::hours(23));
        wait(store->refreshIfStale());
        // At 23 hours the count is still the one read by refresh() above.
        EXPECT_EQ(server.countFor("/V5nxhVw7.xml"), sitemaps + 1);
        // The next run of the app knows it too.
        auto later = makeStore();
        // A new store has no memory of the refusal, so it can only know of it from the additions
        // file.
        wait(later->refreshIfStale());
        EXPECT_EQ(server.countFor("/V5nxhVw7.xml"), sitemaps + 1);
        // Counted from the time of the refused run, not from the 23-hour step, so just over a day
        // has passed.
        now = DateTime::utc(at.instant() + std::chrono::hours(25));
        wait(later->refreshIfStale());
        EXPECT_EQ(server.countFor("/V5nxhVw7.xml"), sitemaps + 2);
        // Puts the clock back so each case starts from the same instant.
        now = at;
    }
    // With no network the run ends at its first page too.
    std::filesystem::remove_all(dir.path() / "data");
    serve({"off_a_lyrics", "off_b_lyrics"});
    class OfflinePages final : public HttpClient {
    public:
        Task<HttpResponse> get(HttpRequest request) override {
            // Only song pages fail. The sitemap's path does not contain "_lyrics", so it is still
            // read and the run gets as far as its first page.
            if (request.url.find("_lyrics") != std::string::npos) {
                // Counted before the throw, so the total is the number of pages attempted; a run
                // that went on would make it 2.
                ++pages;
                throw HttpError(HttpErrorKind::socket, "network is unreachable");
            }
            return _real.get(std::move(request));
        }
        int pages = 0;

    private:
        SoupHttpClient _real;
    };
    auto offline = std::make_shared<OfflinePages>();
    auto store = makeStore(offline);
    EXPECT_TRUE(wait(store->refresh()).failed());
    EXPECT_EQ(offline->pages, 1);
}

TEST_F(ClassicCountryIndexStoreTest, PagesOfARunAreFetchedWithAPauseBetweenTwo) {
    serve({"a_lyrics", "b_lyrics", "c_lyrics"});
    for (const char* page : {"a_lyrics", "b_lyrics", "c_lyrics"}) {
        server.script(std::string("/") + page + ".html", {songPage(page, "Orchard")});
    }
    // Its time moves only through advance(), so the pause is tested without really waiting.
    auto timers = std::make_shared<test::FakeTimerSource>();
    auto store = makeStore(nullptr, timers);
    // Not passed to wait(): the pause ends only when the test moves the timers, which it has to do
    // while the run is open.
    auto run = store->refresh();
    // The first page is read, then the run waits out its pause.
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] {
        return timers->pendingDueIn(ClassicCountryIndexStore::kPagePause);
    }));
    EXPECT_EQ(server.countFor("/a_lyrics.html"), 1);
    EXPECT_EQ(server.countFor("/b_lyrics.html"), 0) << "no pause before the second page";
    // One millisecond short of the pause, to prove that the second page waits for the whole of it.
    timers->advance(ClassicCountryIndexStore::kPagePause - 1ms);
    drainMainLoop();
    EXPECT_EQ(server.countFor("/b_lyrics.html"), 0);
    timers->advance(1ms);
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return server.countFor("/b_lyrics.html") == 1; }));
    // The moment the second pause begins depends on when page b arrives, so time is advanced at
    // each poll until the run is done.
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] {
        timers->advance(ClassicCountryIndexStore::kPagePause);
        return run.done();
    }));
    EXPECT_EQ(run.result(), 3);
}

// A shipped song whose page the site took down is left out of later searches.
TEST_F(ClassicCountryIndexStoreTest, AShippedPageTheSiteNoLongerHasIsForgotten) {
    auto store = makeStore();
    ASSERT_FALSE(wait(store->load()).failed());
    ASSERT_EQ(store->snapshot().search("old river").size(), 1u);
    // Takes the page name as the index writes it, without ".html".
    ASSERT_FALSE(wait(store->forget("old_lyrics")).failed());
    EXPECT_TRUE(store->snapshot().search("old river").empty());
    // The shipped list still names the page, so the removal is kept as a line of its own in the
    // additions file.
    EXPECT_NE(additions().find("# gone: old_lyrics\n"), std::string::npos) << additions();
    // A new store reads the shipped song again and must apply the recorded removal to it.
    auto later = makeStore();
    EXPECT_TRUE(wait(later->load()).result().search("old river").empty());
}

TEST_F(ClassicCountryIndexStoreTest, AnUnreadableAdditionsFileIsLoggedAndTheShippedIndexServes) {
    // A folder at the file's path makes the read fail whatever the user's permissions are, which
    // is a different case from a missing file.
    std::filesystem::create_directories(dir.path() / "data" / "classic_country_additions.txt");  // a folder
    test::LogCapture logs;
    auto store = makeStore();
    const auto loaded = wait(store->load());
    ASSERT_FALSE(loaded.failed());
    EXPECT_EQ(loaded.result().search("old").size(), 1u);
    EXPECT_TRUE(logs.any("[UGImport] classic_country_additions_read ")) << testing::PrintToString(logs.lines());
}

TEST_F(ClassicCountryIndexStoreTest, AMissingShippedIndexFailsEveryLoad) {
    // Replaces the bundle filled by SetUp() with an empty one, so the shipped list cannot be
    // found.
    assets = std::make_shared<MemoryAssetBundle>();
    // Built by hand without client, clock or endpoints, since load() is the only call made here.
    ClassicCountryIndexStore::Options options;
    options.assets = assets;
    options.dataFolder = [folder = dir.path()] { return folder; };
    ClassicCountryIndexStore empty(std::move(options));
    EXPECT_TRUE(wait(empty.load()).failed());
    EXPECT_TRUE(wait(empty.load()).failed());
    // Two failed loads but one read: the failure is remembered, and the second load reports it
    // without asking the bundle again.
    EXPECT_EQ(assets->readCount("assets/sites/classic_country.txt"), 1);
}

}  // namespace
}  // namespace bramet
