#pragma once

// What automatic sync shares with the sync controller: the published
// automation status, whether the app is in the foreground, and whether the
// network is up. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/sync/domain/sync_scheduler.hpp"

namespace bramet {

// The published automation status; none means automation is off. Only the
// automatic runner writes it.
class SyncAutoStatusNotifier {
public:
    const std::optional<SyncAutoStatus>& value() const { return _value; }

    // Replaces the value and wakes the listeners, only when it differs: an
    // equal status wakes nobody.
    void update(std::optional<SyncAutoStatus> next);

    SyncUnsubscribe listen(std::function<void(const std::optional<SyncAutoStatus>&)> listener);

private:
    struct Listener {
        std::uint64_t id;
        std::function<void(const std::optional<SyncAutoStatus>&)> call;
    };
    std::optional<SyncAutoStatus> _value;
    std::shared_ptr<std::vector<Listener>> _listeners = std::make_shared<std::vector<Listener>>();
    std::uint64_t _nextId = 1;
};

// The lifecycle states a platform reports.
enum class SyncLifecycleState { resumed, inactive, hidden, paused, detached };

// In the foreground: nothing reported yet, or resumed.
bool syncIsForegroundOf(std::optional<SyncLifecycleState> reported);

// The kinds of connection a platform reports per change.
enum class SyncConnectionKind { none, wifi, mobile, ethernet, vpn, bluetooth, other };

// Online: at least one kind other than none (an empty list is offline).
bool syncOnlineOf(const std::vector<SyncConnectionKind>& kinds);

}  // namespace bramet
