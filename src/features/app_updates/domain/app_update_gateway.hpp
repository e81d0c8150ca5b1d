#pragma once

// The platform's store-update service. This desktop has none: its gateway
// never reports an update. Main thread only.

#include "core/utils/task.hpp"

namespace bramet {

enum class AppUpdateAvailability { none };

struct AppUpdateStatus {
    AppUpdateAvailability availability = AppUpdateAvailability::none;
    bool immediateAllowed = false;

    bool operator==(const AppUpdateStatus&) const = default;
};

class AppUpdateGateway {
public:
    virtual ~AppUpdateGateway() = default;
    virtual Task<AppUpdateStatus> check() = 0;
    // Finishes installing a downloaded update.
    virtual Task<void> completeUpdate() = 0;
};

class NoAppUpdateGateway final : public AppUpdateGateway {
public:
    Task<AppUpdateStatus> check() override { return readyTask(AppUpdateStatus{}); }
    Task<void> completeUpdate() override { return readyTask(); }
};

}  // namespace bramet
