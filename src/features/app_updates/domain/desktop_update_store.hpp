#pragma once

// What the desktop update check remembers between runs: when it last ran
// and the build the user turned down.

#include <chrono>
#include <cstdint>
#include <optional>

#include "core/utils/task.hpp"

namespace bramet {

class DesktopUpdateStore {
public:
    virtual ~DesktopUpdateStore() = default;
    virtual Task<std::optional<std::chrono::system_clock::time_point>> lastCheckAt() = 0;
    virtual Task<void> recordCheck(std::chrono::system_clock::time_point at) = 0;
    virtual Task<std::optional<std::int64_t>> dismissedBuild() = 0;
    virtual Task<void> recordDismissed(std::int64_t build) = 0;
};

}  // namespace bramet
