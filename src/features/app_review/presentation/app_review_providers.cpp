/*
 * Wires the review service to its preferences-backed store, a gateway without a dialog and the
 * system clock. The store is looked up lazily through the scope, so building the service does not
 * need it yet.
 */
#include "features/app_review/presentation/app_review_providers.hpp"

#include "core/providers/preferences_provider.hpp"
#include "features/app_review/data/key_value_app_review_prompt_store.hpp"

namespace bramet {

const Provider<AppReviewService> appReviewServiceProvider{"appReviewService", [](ProviderScope& scope) {
    std::weak_ptr<const void> scopeAlive = scope.lifetime();
    auto store = std::make_shared<KeyValueAppReviewPromptStore>(
        [&scope, scopeAlive]() -> std::shared_ptr<PreferencesStore> {
            // `scope` is held by reference and must not be touched once it has gone. The null
            // makes the read or write fail, which the service's recording swallows.
            if (scopeAlive.expired()) return nullptr;
            return scope.share(preferencesStoreProvider);
        });
    auto service = std::make_shared<AppReviewService>(std::make_shared<NoAppReviewGateway>(), std::move(store),
                                                      [] { return std::chrono::system_clock::now(); });
    // Whoever still holds it after the scope has gone hears of no request.
    return std::shared_ptr<AppReviewService>(service.get(), [service](AppReviewService*) mutable {
        service->dispose();
        service.reset();
    });
}};

}  // namespace bramet
