#pragma once

// What a store update asks of the user: nothing, or a restart to install an
// update that is ready. Main thread only.

#include <memory>

#include "core/utils/task.hpp"
#include "features/app_updates/domain/app_update_gateway.hpp"

namespace bramet {

enum class AppUpdateStep { nothing, readyToInstall };

class AppUpdateService {
public:
    explicit AppUpdateService(std::shared_ptr<AppUpdateGateway> gateway) : _gateway(std::move(gateway)) {}

    Task<AppUpdateStep> check();
    Task<void> completeUpdate() { return _gateway->completeUpdate(); }

private:
    std::shared_ptr<AppUpdateGateway> _gateway;
};

}  // namespace bramet
