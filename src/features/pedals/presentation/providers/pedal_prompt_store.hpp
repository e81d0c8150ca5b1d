#pragma once

// Per-device counters of the pedal prompts in the preferences store:
// "<base>_done" once the prompt was accepted, "<base>_ignored" counting the
// times it went by. The base is the prompt name, or the prompt name, "_" and
// the device id. Reads and writes run on a worker thread, never on the main
// loop; results come back there.

#include <memory>
#include <optional>
#include <string>

#include "core/data/preferences/preferences_store.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"

namespace bramet {

class PedalPromptStore {
public:
    explicit PedalPromptStore(std::shared_ptr<PreferencesStore> preferences) : _preferences(std::move(preferences)) {}

    // False once accepted, or after three times let go.
    Task<bool> shouldShow(std::string prompt, std::optional<std::string> device = std::nullopt);
    Task<void> markDone(std::string prompt, std::optional<std::string> device = std::nullopt);
    Task<void> markIgnored(std::string prompt, std::optional<std::string> device = std::nullopt);

    static std::string key(const std::string& prompt, const std::optional<std::string>& device);

private:
    std::shared_ptr<PreferencesStore> _preferences;
};

extern const Provider<PedalPromptStore> pedalPromptStoreProvider;

}  // namespace bramet
