#pragma once

// The desktop update check's two preference keys. The store is asked for on
// every call; reads and writes run off the main loop.

#include <functional>
#include <memory>

#include "features/app_updates/domain/desktop_update_store.hpp"

namespace bramet {

class PreferencesStore;

class KeyValueDesktopUpdateStore final : public DesktopUpdateStore {
public:
    // Milliseconds since the Unix epoch.
    static constexpr const char* kCheckedAtKey = "desktop_update_checked_at_v1";
    static constexpr const char* kDismissedBuildKey = "desktop_update_dismissed_build_v1";

    using StoreGetter = std::function<std::shared_ptr<PreferencesStore>()>;
    explicit KeyValueDesktopUpdateStore(StoreGetter preferences) : _preferences(std::move(preferences)) {}

    Task<std::optional<std::chrono::system_clock::time_point>> lastCheckAt() override;
    Task<void> recordCheck(std::chrono::system_clock::time_point at) override;
    Task<std::optional<std::int64_t>> dismissedBuild() override;
    Task<void> recordDismissed(std::int64_t build) override;

private:
    StoreGetter _preferences;
};

}  // namespace bramet
