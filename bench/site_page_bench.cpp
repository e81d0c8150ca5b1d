// A song site's page as the main loop sees it: the time the main thread
// itself spends between asking for a 4 MB or 16 MB page (a Classic Country
// sitemap) and holding its text, with the bytes already received. Reading
// them in their charset (about 100 ms for 16 MB of Latin-1) belongs to a
// worker; what is left is the tasks' copies of the body as each await hands
// its result on.

#include <benchmark/benchmark.h>
#include <glib.h>

#include <chrono>
#include <string>

#include "core/data/network/http_client.hpp"
#include "features/ug_import/data/services/fetch_site_page.hpp"

namespace bramet {
namespace {

// Answers a GET at once with the page made ready before it (a real client
// has received the bytes by then).
class ReadyPageClient final : public HttpClient {
public:
    ReadyPageClient(std::string body, std::string contentType)
        : _body(std::move(body)), _contentType(std::move(contentType)) {}
    void prepare() { _next = _body; }
    Task<HttpResponse> get(HttpRequest) override {
        HttpResponse response;
        response.status = 200;
        response.headers = {{"Content-Type", _contentType}};
        response.body = std::move(_next);
        Completer<HttpResponse> done;
        done.complete(std::move(response));
        return done.task();
    }

private:
    std::string _body;
    std::string _next;
    std::string _contentType;
};

std::string sitemapOf(std::size_t bytes) {
    std::string page = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><urlset>";
    for (int i = 0; page.size() < bytes; ++i) {
        page += "<url><loc>https://www.classic-country-song-lyrics.com/song_" + std::to_string(i) +
                "_lyrics_chords.html</loc><lastmod>2026-01-0\xe9</lastmod></url>\n";
    }
    return page + "</urlset>";
}

void BM_SitePageMainThreadWork(benchmark::State& state) {
    const std::size_t megabytes = static_cast<std::size_t>(state.range(0));
    // Latin-1: every byte is read again into UTF-8.
    ReadyPageClient client(sitemapOf(megabytes * 1024 * 1024), "text/xml; charset=ISO-8859-1");
    SitePageOptions options;
    options.maxBodyBytes = 32 * 1024 * 1024;
    for (auto _ : state) {
        client.prepare();
        using Clock = std::chrono::steady_clock;
        const auto started = Clock::now();
        auto task = fetchSitePage(client, "https://www.classic-country-song-lyrics.com/sitemap.xml", "la sitemap",
                                  options);
        Clock::duration busy = Clock::now() - started;
        // Only what the main thread does counts, not its waits for the worker.
        while (!task.done()) {
            const auto turn = Clock::now();
            if (g_main_context_iteration(nullptr, FALSE)) busy += Clock::now() - turn;
        }
        state.SetIterationTime(std::chrono::duration<double>(busy).count());
        benchmark::DoNotOptimize(task.result().size());
    }
}
BENCHMARK(BM_SitePageMainThreadWork)->Arg(4)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace bramet
