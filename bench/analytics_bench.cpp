// Recording one usage event while 500 wait in the queue: the main thread's
// share of `track` (the event, the queue's text, handing the write to the
// worker). The preference writes run on the worker and are not timed.

#include <benchmark/benchmark.h>

#include <memory>

#include "core/data/analytics/http_analytics_service.hpp"
#include "core/data/preferences/json_preferences_store.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// A collector that never answers: the automatic flush stays in flight, so
// the queue stays full and no other flush starts.
class SilentClient final : public HttpClient {
public:
    Task<HttpResponse> get(HttpRequest) override { return _never.task(); }
    Task<HttpResponse> post(HttpRequest, std::string, std::string) override { return _never.task(); }

private:
    Completer<HttpResponse> _never;
};

void BM_TrackWith500Queued(benchmark::State& state) {
    test::TempDir dir;
    auto preferences = std::make_shared<JsonPreferencesStore>(dir.path());
    HttpAnalyticsService::Options options;
    options.worker = std::make_shared<ThreadSerialWorker>();
    HttpAnalyticsService service(std::make_shared<SilentClient>(), "http://127.0.0.1:9/v1/e", "en", preferences,
                                 "0.1.0", {}, options);
    for (int i = 0; i < 500; ++i) service.track(AnalyticsEvent::importDone, importProps(i, ImportOrigin::generic, {}, ImportVia::folder));
    for (auto _ : state) {
        service.track(AnalyticsEvent::settingsChanged, {{AnalyticsKey::key, "theme"}, {AnalyticsKey::val, "dark"}});
    }
    benchmark::DoNotOptimize(service.queuedCount());
}
BENCHMARK(BM_TrackWith500Queued)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bramet
