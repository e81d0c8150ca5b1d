/*
 * Gathers what a page needs for pedal input from the provider scope. Holders the scope cannot
 * provide leave their field at its default, so a page gets a usable struct in any case. Shared
 * ownership goes into keep, while the struct itself has plain pointers, so keep has to live as
 * long as the struct is used.
 */
#include "features/pedals/presentation/pedal_input_services.hpp"

#include "core/providers/app_providers.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/keys.hpp"
#include "features/pedals/presentation/providers/midi_input.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"

namespace bramet {

namespace {

template <typename T>
T* pedalHolderOf(ProviderScope& scope, const Provider<T>& provider, std::vector<std::shared_ptr<void>>& keep) {
    // Only ProviderError means absent; other exceptions pass on to the caller.
    try {
        auto shared = scope.share(provider);
        keep.push_back(shared);
        return shared.get();
    } catch (const ProviderError&) {
        return nullptr;
    }
}

}  // namespace

PedalInputServices pedalInputServicesOf(ProviderScope& scope, std::vector<std::shared_ptr<void>>& keep) {
    PedalInputServices services;
    services.keys = pedalHolderOf(scope, windowKeysProvider, keep);
    services.midi = pedalHolderOf(scope, midiInputProvider, keep);
    // The router outlives every page it shows; a page holding it would keep it alive.
    try {
        services.router = &scope.get(appRouterProvider);
    } catch (const ProviderError&) {
    }
    if (auto* settings = pedalHolderOf(scope, appSettingsProvider, keep)) {
        services.bindings = [settings] {
            // Read on each call, so changed bindings apply without building the services again.
            // Until the settings have a value, the defaults answer.
            const auto& value = settings->state().get().value();
            return value ? value->pedalBindings : PedalBindings::defaults();
        };
    }
    return services;
}

}  // namespace bramet
