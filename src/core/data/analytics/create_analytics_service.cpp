/*
 * Chooses and builds the analytics service from a setup. An empty base address gives the no-op
 * service at once; otherwise the stored values are read on a worker, and control returns to the
 * main loop before the HTTP service is created. Failures along the way are logged and end in the
 * no-op service, so the caller still gets a usable object.
 */
#include "core/data/analytics/create_analytics_service.hpp"

#include <cstdlib>

#include <glib.h>

#include "core/data/database/main_loop_post.hpp"
#include "core/logging/app_logger.hpp"

namespace bramet {

std::string analyticsBaseUrlSetting() {
    const char* value = std::getenv("BRAMET_ANALYTICS_BASE_URL");
    return value ? std::string(value) : std::string();
}

std::string analyticsEndpoint(const std::string& baseUrl) {
    // The leading slash replaces the base's whole path: a base ending in /stats gives /v1/e on the
    // same host, not /stats/v1/e. An unparsable base gives null, returned as an empty string.
    char* resolved = g_uri_resolve_relative(baseUrl.c_str(), "/v1/e", G_URI_FLAGS_NONE, nullptr);
    if (resolved == nullptr) return {};
    std::string out = resolved;
    g_free(resolved);
    return out;
}

Task<std::shared_ptr<AnalyticsService>> createAnalyticsService(AnalyticsSetup setup) {
    if (setup.baseUrl.empty()) co_return std::make_shared<NoopAnalyticsService>();
    std::string failure;
    try {
        std::string endpoint = analyticsEndpoint(setup.baseUrl);
        if (!isHttpUrl(endpoint)) throw std::runtime_error("the collector address is not an http or https address");
        if (!setup.options.worker) setup.options.worker = std::make_shared<ThreadSerialWorker>();
        struct Opened {
            std::shared_ptr<PreferencesStore> preferences;
            HttpAnalyticsService::Stored stored;
            std::string error;
        };
        // Shared by the worker's job and this coroutine, so it lives until both are done.
        auto opened = std::make_shared<Opened>();
        Completer<void> read;
        auto readTask = read.task();
        setup.options.worker->post([opened, open = setup.openPreferences, read]() mutable {
            try {
                if (!open) throw std::runtime_error("no preferences store");
                opened->preferences = open();
                opened->stored = HttpAnalyticsService::readStored(*opened->preferences);
            } catch (const std::exception& e) {
                // The error crosses threads as text and is thrown again after the wait.
                opened->error = e.what();
            }
            // Posted on failure too, otherwise the coroutine would wait forever.
            postToMainContext(nullptr, [read]() mutable { read.complete(); });
        });
        co_await readTask;
        if (!opened->error.empty()) throw std::runtime_error(opened->error);
        auto client = setup.makeClient ? setup.makeClient() : nullptr;
        if (!client) throw std::runtime_error("no HTTP client");
        co_return std::make_shared<HttpAnalyticsService>(std::move(client), endpoint,
                                                         setup.language, opened->preferences,
                                                         setup.version, std::move(opened->stored), setup.options);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    AppLogger::warning("analytics unavailable: " + failure, "Analytics");
    co_return std::make_shared<NoopAnalyticsService>();
}

}  // namespace bramet
