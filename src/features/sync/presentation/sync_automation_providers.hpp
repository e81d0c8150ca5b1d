#pragma once

// The app-wide automation providers: the published status (written only
// by the automatic runner), the foreground answer read when a run is
// stamped, and the sync holds as the scheduler sees them. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sigc++/connection.h>

#include "core/presentation/app_lifecycle.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/providers/sync_holds.hpp"
#include "features/sync/domain/sync_automation.hpp"
#include "features/sync/domain/sync_scheduler.hpp"

namespace bramet {

inline const Provider<SyncAutoStatusNotifier> syncAutoStatusProvider{
    "syncAutoStatus", [](ProviderScope&) { return std::make_shared<SyncAutoStatusNotifier>(); }};

// The window's lifecycle in the states sync knows.
inline SyncLifecycleState syncLifecycleOf(AppLifecycleState state) {
    switch (state) {
        case AppLifecycleState::resumed: return SyncLifecycleState::resumed;
        case AppLifecycleState::inactive: return SyncLifecycleState::inactive;
        case AppLifecycleState::hidden: return SyncLifecycleState::hidden;
    }
    return SyncLifecycleState::resumed;
}

// Whether the app is in the foreground now, read at each call. The window's
// lifecycle starts out resumed, which is also the answer before any report.
inline const Provider<std::function<bool()>> syncIsForegroundProvider{
    "syncIsForeground", [](ProviderScope& scope) {
        std::weak_ptr<AppLifecycle> lifecycle = scope.share(appLifecycleProvider);
        return std::make_shared<std::function<bool()>>([lifecycle] {
            const auto live = lifecycle.lock();
            return syncIsForegroundOf(live ? std::optional(syncLifecycleOf(live->state().get())) : std::nullopt);
        });
    }};

// The holds registry as the scheduler sees it: the oldest open reason, and
// a listener on every hold taken or released. The registry outlives the
// scheduler (both hang on the root scope, the registry first).
inline SyncHoldsView syncHoldsViewOf(SyncHolds& holds) {
    return SyncHoldsView{
        [&holds]() -> std::optional<std::string> {
            auto reasons = holds.openReasons();
            if (reasons.empty()) return std::nullopt;
            return std::move(reasons.front());
        },
        [&holds](std::function<void()> listener) {
            auto connection = std::make_shared<sigc::connection>(holds.signalChanged().connect(std::move(listener)));
            return SyncUnsubscribe([connection] { connection->disconnect(); });
        }};
}

}  // namespace bramet
