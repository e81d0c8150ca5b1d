/*
 * Runs a callback once after a delay on the GLib main loop and lets the returned handle cancel it.
 * startOneShot puts one TimerState behind two shared pointers, one in the handle and one in a heap
 * copy that release deletes with the source, so either side may go first. Both fire and cancel set
 * done, which keeps the other from acting afterwards.
 */
#include "core/providers/glib_timer_source.hpp"

#include <exception>
#include <string>

#include <glib.h>

#include "core/logging/app_logger.hpp"

namespace bramet {
namespace {

// Shared by the handle and the GLib source: whichever goes first tells the other.
struct TimerState {
    std::function<void()> callback;
    guint sourceId = 0;
    bool done = false;
};

class GlibTimerHandle final : public TimerHandle {
public:
    explicit GlibTimerHandle(std::shared_ptr<TimerState> state) : _state(std::move(state)) {}
    ~GlibTimerHandle() override { cancel(); }

    void cancel() override {
        if (_state->done) return;
        _state->done = true;
        g_source_remove(_state->sourceId);
    }

private:
    std::shared_ptr<TimerState> _state;
};

gboolean fire(gpointer data) noexcept {
    auto state = *static_cast<std::shared_ptr<TimerState>*>(data);
    if (state->done) return G_SOURCE_REMOVE;
    // Set before the callback runs, so a callback that destroys its own handle does not remove the
    // source being dispatched.
    state->done = true;
    // No exception may cross into GLib.
    try {
        if (state->callback) state->callback();
    } catch (const std::exception& e) {
        AppLogger::error(std::string("timer callback failed: ") + e.what(), "Timer");
    }
    return G_SOURCE_REMOVE;
}

void release(gpointer data) noexcept { delete static_cast<std::shared_ptr<TimerState>*>(data); }

}  // namespace

std::unique_ptr<TimerHandle> GlibTimerSource::startOneShot(std::chrono::milliseconds delay,
                                                           std::function<void()> callback) {
    auto state = std::make_shared<TimerState>();
    state->callback = std::move(callback);
    // A negative delay becomes 0 instead of wrapping to a huge unsigned interval.
    auto interval = static_cast<guint>(delay.count() < 0 ? 0 : delay.count());
    state->sourceId = g_timeout_add_full(G_PRIORITY_DEFAULT, interval, &fire,
                                         new std::shared_ptr<TimerState>(state), &release);
    return std::make_unique<GlibTimerHandle>(std::move(state));
}

}  // namespace bramet
