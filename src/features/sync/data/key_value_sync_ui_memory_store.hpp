#pragma once

// What the sync screens and the weekly public library copy remember in the
// preferences store. The store is asked for at every call, so a store
// replaced after a factory reset is the one used. Reads and writes run off
// the main loop; a failure is logged and never reaches the caller.

#include <functional>
#include <memory>
#include <optional>

#include "core/domain/date_time.hpp"
#include "core/utils/task.hpp"

namespace bramet {

class PreferencesStore;

class KeyValueSyncUiMemoryStore {
public:
    // Milliseconds since the Unix epoch.
    static constexpr const char* kPublicCopyLastAtKey = "public_copy_last_at";

    using StoreGetter = std::function<std::shared_ptr<PreferencesStore>()>;
    explicit KeyValueSyncUiMemoryStore(StoreGetter preferences) : _preferences(std::move(preferences)) {}

    // The time of the last weekly public copy; none when never stored or unreadable.
    Task<std::optional<DateTime>> loadPublicCopyLastAt();
    Task<void> savePublicCopyLastAt(DateTime time);

private:
    StoreGetter _preferences;
};

}  // namespace bramet
