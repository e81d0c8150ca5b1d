/*
 * Decides whether a prompt may still be shown, from a "done" flag and an "ignored" count kept
 * under one base key. Each method builds that key on the calling thread and moves the preferences
 * access to a worker, which holds its own share of the store.
 */
#include "features/pedals/presentation/providers/pedal_prompt_store.hpp"

#include "core/providers/preferences_provider.hpp"
#include "core/providers/worker_task.hpp"

namespace bramet {

namespace {
constexpr std::int64_t kGivesUpAfter = 3;
}  // namespace

const Provider<PedalPromptStore> pedalPromptStoreProvider{"pedalPromptStore", [](ProviderScope& scope) {
    return std::make_shared<PedalPromptStore>(scope.share(preferencesStoreProvider));
}};

// Prompt "p" with device "d" gives "p_d"; without a device it gives "p", a separate record.
std::string PedalPromptStore::key(const std::string& prompt, const std::optional<std::string>& device) {
    return device ? prompt + "_" + *device : prompt;
}

Task<bool> PedalPromptStore::shouldShow(std::string prompt, std::optional<std::string> device) {
    return runOnWorkerThread([preferences = _preferences, base = key(prompt, device)] {
        // Acceptance wins over the count. Missing entries read as false and 0, so a new prompt
        // shows; counts 0, 1 and 2 show it, 3 does not.
        if (preferences->getBool(base + "_done").value_or(false)) return false;
        return preferences->getInt(base + "_ignored").value_or(0) < kGivesUpAfter;
    });
}

Task<void> PedalPromptStore::markDone(std::string prompt, std::optional<std::string> device) {
    return runOnWorkerThread(
        [preferences = _preferences, base = key(prompt, device)] { preferences->setBool(base + "_done", true); });
}

Task<void> PedalPromptStore::markIgnored(std::string prompt, std::optional<std::string> device) {
    return runOnWorkerThread([preferences = _preferences, base = key(prompt, device)] {
        preferences->setInt(base + "_ignored", preferences->getInt(base + "_ignored").value_or(0) + 1);
    });
}

}  // namespace bramet
