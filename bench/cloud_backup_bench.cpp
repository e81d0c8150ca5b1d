// Drive backups at the size of a large songbook: listing 1,000 archives over
// ten pages, and uploading a songbook-sized archive to a stand-in Google in
// another process while the main loop keeps its frames.

#include <benchmark/benchmark.h>

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "features/backup/data/cloud/desktop_drive_authenticator.hpp"
#include "features/backup/data/cloud/drive_api_client.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// Builds the JSON bodies of a Drive file listing. The counter n runs on across the pages, so ids
// stay unique over the whole listing.
std::vector<std::string> listingPages(int pages, int perPage) {
    std::vector<std::string> bodies;
    int n = 0;
    for (int p = 0; p < pages; ++p) {
        nlohmann::json page;
        page["files"] = nlohmann::json::array();
        for (int i = 0; i < perPage; ++i, ++n) {
            page["files"].push_back({{"id", "1AbCdEfGhIjKlMnOpQrStUvWxYz" + std::to_string(n)},
                                     {"name", "Bramet_backup_2026-03-0" + std::to_string(n % 9 + 1) + "_101010.bramet"},
                                     {"size", std::to_string(4'000'000 + n)},
                                     {"modifiedTime", "2026-03-07T10:10:10.123Z"},
                                     {"createdTime", "2026-03-07T10:10:09.456Z"},
                                     {"appProperties",
                                      {{"deviceId", "6f1c2d3e-4b5a-4c6d-8e9f-0a1b2c3d4e5f"},
                                       {"deviceName", "Studio laptop"},
                                       {"scores", "10000"},
                                       {"setlists", "120"},
                                       {"appVersion", "1.0.0"}}}});
        }
        // The last page carries no token, which is how a Drive listing ends. With ten pages the
        // first names page-1, the ninth page-9 and the tenth nothing.
        if (p + 1 < pages) page["nextPageToken"] = "page-" + std::to_string(p + 1);
        bodies.push_back(page.dump());
    }
    return bodies;
}

// Parsing alone: what the listing costs the main loop beyond the network.
void BM_ParseThousandArchivesOverTenPages(benchmark::State& state) {
    // The bodies are made before the loop, so writing the JSON is not timed.
    const auto bodies = listingPages(10, 100);
    for (auto _ : state) {
        std::size_t files = 0;
        for (const auto& body : bodies) files += driveListingPageFromJson(body).files.size();
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(BM_ParseThousandArchivesOverTenPages)->Unit(benchmark::kMillisecond);

// The stand-in Google in a process of its own, so its copy of the upload
// does not count in this process's memory.
struct FakeGoogleProcess {
    // Stays 0 when the process could not be started, and the destructor then has nothing to stop.
    GPid pid = 0;
    std::string baseUrl;
    FakeGoogleProcess() {
        const gchar* argv[] = {BRAMET_FAKE_GOOGLE, nullptr};
        gint out = -1;
        // The do-not-reap flag leaves the child to this object, so that waitpid in the destructor
        // can collect it. Only its standard output is piped. On failure baseUrl stays empty, which
        // the benchmark takes as "did not start".
        if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                      nullptr, &pid, nullptr, &out, nullptr, nullptr)) {
            return;
        }
        // The child announces its address as the first line of its output. The blocking read makes
        // the constructor wait for that line; if the child exits first, read returns 0 and the
        // loop ends.
        char c = 0;
        while (read(out, &c, 1) == 1 && c != '\n') baseUrl += c;
        close(out);
    }
    ~FakeGoogleProcess() {
        if (pid > 0) {
            // Asks the child to stop, then waits for it, so no zombie process is left.
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Resident memory of this process in KiB, from the kernel's status file. For "VmRSS:   20480 kB"
// the six label characters are cut, and stol skips the blanks and stops before the unit, giving
// 20480. Without such a line the result is 0.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// A file the size of a 10,000-song archive (about 12 MB; compressed text
// does not compress further, so the bytes are random).
std::filesystem::path songbookArchive(const std::filesystem::path& folder) {
    auto path = folder / "Bramet_backup_2026-03-07_101010.bramet";
    std::ofstream out(path, std::ios::binary);
    // A fixed seed gives the same bytes on every run.
    std::mt19937 random(7);
    // 1 << 20 bytes is 1 MiB, refilled and written twelve times.
    std::string chunk(1 << 20, '\0');
    for (int mb = 0; mb < 12; ++mb) {
        for (auto& c : chunk) c = static_cast<char>(random());
        out << chunk;
    }
    return path;
}

void BM_UploadSongbookArchive(benchmark::State& state) {
    FakeGoogleProcess google;
    if (google.baseUrl.empty()) {
        state.SkipWithError("bramet-fake-google did not start");
        return;
    }
    test::TempDir dir;
    const auto archive = songbookArchive(dir.path());
    auto http = std::make_shared<SoupHttpClient>();
    // Keeps the refresh token in memory for this run, so signing in touches no lasting store. Its
    // tasks are already finished when returned.
    struct Memory : RefreshTokenStore {
        std::optional<std::string> value;
        Task<std::optional<std::string>> read() override { return readyTask(value); }
        Task<void> write(std::string t) override {
            value = std::move(t);
            return readyTask();
        }
        Task<void> remove() override {
            value.reset();
            return readyTask();
        }
    };
    // Signed in the way a person is: the consent page, then the redirect back.
    std::vector<Task<HttpResponse>> visits;
    DesktopDriveAuthenticator::Options options;
    options.oauthClient = {"bench-client", "bench-secret"};
    options.tokenStore = std::make_shared<Memory>();
    options.httpClient = http;
    options.authorizationBaseUrl = options.tokenBaseUrl = google.baseUrl;
    options.scopes = {"https://www.googleapis.com/auth/drive.file"};
    options.openBrowser = [http, &visits](std::string url) -> Task<bool> {
        // Plays the browser. Redirects are refused here so that the consent answer itself comes
        // back and its Location header can be read.
        auto consent = http->get({.url = url, .allowRedirect = [](std::string_view) { return false; }});
        HttpResponse answer = co_await consent;
        // Follows the redirect by hand. The request is started but not awaited, and its task is
        // kept in the outer vector so that it outlives this coroutine.
        visits.push_back(http->get({.url = *answer.header("Location")}));
        co_return true;
    };
    auto auth = DesktopDriveAuthenticator::make(options);
    auto signIn = auth->authorize();
    // Turns the main loop until sign-in is complete; this and the folder setup happen before the
    // timed loop.
    runUntilDone(signIn);
    DriveApiClient drive(http, [auth](bool force) { return auth->accessToken(force); }, google.baseUrl);
    auto folders = drive.ensureFolders();
    runUntilDone(folders);
    const std::string folder = folders.result().front().id;

    long worstGapMs = 0;
    long growthKiB = 0;
    for (auto _ : state) {
        const long before = residentKiB();
        long peak = before;
        // Set anew for each pass, so the time between two passes does not count as a gap.
        auto last = std::chrono::steady_clock::now();
        // A frame clock: how long the main loop went without a turn.
        struct Probe {
            std::chrono::steady_clock::time_point* last;
            long* worst;
            long* peak;
        } probe{&last, &worstGapMs, &peak};
        // Ticks every 4 ms on the same main loop that drives the upload. If something holds the
        // loop for 30 ms, the next tick comes late and records a gap of about 30, so a smooth run
        // still shows the tick's own few milliseconds. Memory is sampled on the same ticks.
        guint ticker = g_timeout_add(
            4,
            [](gpointer data) -> gboolean {
                auto* p = static_cast<Probe*>(data);
                auto now = std::chrono::steady_clock::now();
                *p->worst = std::max<long>(
                    *p->worst, std::chrono::duration_cast<std::chrono::milliseconds>(now - *p->last).count());
                *p->last = now;
                *p->peak = std::max(*p->peak, residentKiB());
                return G_SOURCE_CONTINUE;
            },
            &probe);
        auto upload = drive.upload(archive.string(), folder, archive.filename().string(), {{"deviceId", "bench"}});
        runUntilDone(upload);
        // The callback points at probe, last and peak, which live for one pass, so the timer must
        // go before they do, also on the failure path below.
        g_source_remove(ticker);
        if (upload.failed()) {
            try {
                // Called for its exception, whose message then becomes the benchmark's error.
                upload.result();
            } catch (const std::exception& e) {
                state.SkipWithError(e.what());
            }
            return;
        }
        // Keeps the largest growth of the passes, each measured from its own starting level.
        growthKiB = std::max(growthKiB, peak - before);
    }
    state.counters["worst_main_loop_gap_ms"] = static_cast<double>(worstGapMs);
    state.counters["memory_growth_MiB"] = static_cast<double>(growthKiB) / 1024.0;
}
// The count is fixed because one pass sends 12 MiB; the library would otherwise choose how often
// to repeat it.
BENCHMARK(BM_UploadSongbookArchive)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace bramet
