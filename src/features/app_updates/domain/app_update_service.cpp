/*
 * Awaits the gateway's status and turns it into a step; a local copy keeps the gateway alive
 * across the wait.
 */
#include "features/app_updates/domain/app_update_service.hpp"

namespace bramet {

Task<AppUpdateStep> AppUpdateService::check() {
    auto gateway = _gateway;
    auto asking = gateway->check();
    const AppUpdateStatus status = co_await asking;
    switch (status.availability) {
        case AppUpdateAvailability::none: co_return AppUpdateStep::nothing;
    }
    co_return AppUpdateStep::nothing;
}

}  // namespace bramet
