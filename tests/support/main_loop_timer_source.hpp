#pragma once

// A TimerSource on the default GLib main loop for tests and benchmarks that
// link only the data library (the app's own GLib timer source lives above
// it). Main thread only.

#include <glib.h>

#include <functional>
#include <memory>

#include "core/providers/timer_source.hpp"

namespace bramet::test {

class MainLoopTimerSource final : public TimerSource {
public:
    std::unique_ptr<TimerHandle> startOneShot(std::chrono::milliseconds delay,
                                              std::function<void()> callback) override {
        auto handle = std::make_unique<Handle>();
        auto* pending = new Pending{std::move(callback), handle->alive};
        handle->source = g_timeout_add_full(
            G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
            [](gpointer data) -> gboolean {
                auto* p = static_cast<Pending*>(data);
                if (*p->alive) {
                    *p->alive = false;
                    p->callback();
                }
                return G_SOURCE_REMOVE;
            },
            pending, [](gpointer data) { delete static_cast<Pending*>(data); });
        return handle;
    }

private:
    struct Pending {
        std::function<void()> callback;
        std::shared_ptr<bool> alive;
    };
    class Handle final : public TimerHandle {
    public:
        std::shared_ptr<bool> alive = std::make_shared<bool>(true);
        guint source = 0;
        ~Handle() override { cancel(); }
        void cancel() override {
            if (*alive) {
                *alive = false;
                g_source_remove(source);
            }
        }
    };
};

}  // namespace bramet::test
