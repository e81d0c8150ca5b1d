/*
 * Looks up the pedal bindings that apply at this moment, from the settings state.
 */
#include "features/pedals/presentation/pedal_screen_deps.hpp"

#include "features/settings/presentation/providers/app_settings_notifier.hpp"

namespace bramet {

PedalBindings bindingsInEffect(AppSettingsNotifier& settings) {
    const auto& state = settings.state().get();
    // The value itself is tested too, because it is dereferenced next.
    if (state.hasData() && state.value()) return state.value()->pedalBindings;
    return PedalBindings::defaults();
}

}  // namespace bramet
