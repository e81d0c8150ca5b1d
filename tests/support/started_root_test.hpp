#pragma once

// A test fixture over the real app started as a person starts it (start-up,
// root, router) in a window, on a hand-moved clock: the helpers the root
// tests share to wait, find and press. The fixture fills `window` and
// `startUp` in its SetUp; tear-down takes the root out before the app goes.

#include <gtest/gtest.h>
#include <glib.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/presentation/start_up.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/x_input.hpp"

namespace bramet::test {

class StartedRootTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (window && window->get_child()) window->remove();
        startUp.reset();
        window.reset();
    }

    ProviderScope& scope() { return *startUp->scope(); }
    Router& router() { return scope().get(appRouterProvider); }
    Gtk::Widget& root() { return *window->get_child(); }
    void settle() {
        for (int i = 0; i < 5; ++i) pumpIdle();
    }
    // Turns the loop (and the fake clock by `step` each turn) until `condition` holds.
    bool waitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds step = std::chrono::milliseconds(0)) {
        const guint tick = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        const bool done = pumpMainContextUntil(nullptr, [&] {
            pumpIdle();
            if (step.count() > 0) timers->advance(step);
            return condition();
        });
        g_source_remove(tick);
        return done;
    }
    template <typename T = Gtk::Button>
    T* find(const std::string& name) {
        return findNamedWidget<T>(root(), name);
    }
    bool has(const std::string& name) { return find<Gtk::Widget>(name) != nullptr; }
    bool showing(const std::string& name) {
        auto* widget = find<Gtk::Widget>(name);
        return widget && widget->get_mapped();
    }
    // A real click through the X server at the button's middle, so a button
    // that is covered, outside the window or not yet on the screen fails here.
    // A page rebuilt while the button settles takes it away: a person aims at
    // the new one, and so does the click, looking the name up again.
    void click(const std::string& name) {
        settle();
        auto* button = find<Gtk::Button>(name);
        ASSERT_NE(button, nullptr) << name;
        for (int look = 0; look < 3 && !settles(*button); ++look) {
            button = find<Gtk::Button>(name);
            ASSERT_NE(button, nullptr) << name << " went away before it could be clicked";
        }
        ASSERT_TRUE(clickAt(*button)) << name;
        settle();
    }

    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>();
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<AppStartUp> startUp;
};

}  // namespace bramet::test
