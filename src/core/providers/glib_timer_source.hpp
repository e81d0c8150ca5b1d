#pragma once

// TimerSource on the GLib main loop (g_timeout_add). Main thread only.

#include "core/providers/timer_source.hpp"

namespace bramet {

class GlibTimerSource final : public TimerSource {
public:
    std::unique_ptr<TimerHandle> startOneShot(std::chrono::milliseconds delay,
                                              std::function<void()> callback) override;
};

}  // namespace bramet
