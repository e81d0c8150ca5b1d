#pragma once

#include <functional>
#include <string_view>

#include "core/utils/task.hpp"

namespace bramet {

// wifi: Wi-Fi or wired; metered: any other connection; none: offline.
enum class NetworkKind { wifi, metered, none };

std::string_view networkKindName(NetworkKind kind);

// Asks the platform what network the computer is on.
using NetworkProbe = std::function<Task<NetworkKind>()>;

}  // namespace bramet
