/*
 * Keeps file access for printing off the main loop. Option loads and saves are posted to one
 * worker and results come back through the main loop, while fonts are loaded on a worker and
 * cached for later calls. Without a preferences store, printing still works with default options.
 */
#include "features/print/presentation/providers/print_providers.hpp"

#include "core/logging/app_logger.hpp"
#include "core/providers/post_back.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/providers/worker_task.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/print/data/repositories/print_options_store.hpp"

namespace bramet {

namespace {
constexpr std::string_view kPrintProvidersTag = "Print";
}

PrintOptionsKeeper::PrintOptionsKeeper(std::shared_ptr<PreferencesStore> store, std::shared_ptr<SerialWorker> worker)
    : _store(std::move(store)), _worker(std::move(worker)) {}

// Without a store the task is already complete with defaults when it is returned.
Task<PrintOptions> PrintOptionsKeeper::load() {
    Completer<PrintOptions> done;
    if (!_store) {
        done.complete(PrintOptions{});
        return done.task();
    }
    // The job holds its own share of the store and of the completer, so it can finish after this
    // keeper is gone.
    _worker->post([store = _store, done]() mutable {
        try {
            PrintOptions options = PrintOptionsStore(*store).load();
            postToMainLoop([done, options]() mutable { done.complete(options); });
        } catch (...) {
            // The error travels to the main loop too, so whoever awaits the task sees it there.
            postToMainLoop([done, error = std::current_exception()]() mutable { done.fail(error); });
        }
    });
    return done.task();
}

void PrintOptionsKeeper::save(const PrintOptions& options) {
    if (!_store) return;
    _worker->post([store = _store, options] {
        try {
            PrintOptionsStore(*store).save(options);
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("Print options not stored: ") + e.what(), kPrintProvidersTag);
        }
    });
}

Task<std::shared_ptr<const PrintFonts>> PrintFontsSource::get() {
    // Nothing of `this` is touched after the wait: only the shared cache.
    auto cache = _fonts;
    if (*cache) co_return *cache;
    const auto fontsDir = FileAssetBundle().assetsDir() / "fonts";
    auto loading = runOnWorkerThread([fontsDir] { return PrintFonts::load(fontsDir); });
    auto fonts = co_await loading;
    // Two calls may load at the same time. The first to finish fills the cache and the second
    // returns that same object. A failed load throws before this point and leaves the cache empty.
    if (!*cache) *cache = fonts;
    co_return *cache;
}

const Provider<PrintOptionsKeeper> printOptionsStoreProvider{"printOptionsStore", [](ProviderScope& scope) {
    // Stays null when the store cannot be opened, which the keeper takes as defaults on load and
    // nothing to do on save.
    std::shared_ptr<PreferencesStore> store;
    try {
        store = scope.share(preferencesStoreProvider);
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("Print options are not kept: ") + e.what(), kPrintProvidersTag);
    }
    return std::make_shared<PrintOptionsKeeper>(store, std::make_shared<ThreadSerialWorker>());
}};

const Provider<PrintFontsSource> printFontsProvider{"printFonts",
                                                    [](ProviderScope&) { return std::make_shared<PrintFontsSource>(); }};

}  // namespace bramet
