#pragma once

// The library sync's state as the screens see it. Until the sync engine
// comes, the holder keeps sync off; screens that watch it (the settings hub's
// "Backup and devices" row) follow whatever it holds later without being
// reopened. Main thread only.

#include <functional>
#include <optional>
#include <vector>

#include "core/domain/date_time.hpp"
#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"

namespace bramet {

// What the last sync run reported, as far as the screens read it.
struct SyncRunReport {
    // The remote library is in a format newer than this app reads.
    bool remoteFormatTooNew = false;
    bool hasFailures = false;

    bool operator==(const SyncRunReport&) const = default;
};

struct SyncUiState {
    bool enabled = false;  // the sync library is on
    bool loaded = false;
    bool hasPermission = false;
    std::optional<SyncRunReport> lastReport;
    std::optional<DateTime> lastOkAt;
    std::optional<DateTime> failingSince;

    bool operator==(const SyncUiState&) const = default;
};

class SyncController {
public:
    Observable<SyncUiState>& state() { return _state; }
    const SyncUiState& value() const { return _state.get(); }
    // Replaces the state (the sync engine; tests).
    void replace(SyncUiState next) { _state.set(std::move(next)); }

private:
    Observable<SyncUiState> _state{SyncUiState{.loaded = true}};
};

inline const Provider<SyncController> syncControllerProvider{
    "syncController", [](ProviderScope&) { return std::make_shared<SyncController>(); }};

// The clock the sync screens read "now" from; tests give a fixed one.
using SyncClock = std::function<DateTime()>;
inline const Provider<SyncClock> syncClockProvider{
    "syncClock", [](ProviderScope&) { return std::make_shared<SyncClock>([] { return DateTime::nowLocal(); }); }};

}  // namespace bramet
