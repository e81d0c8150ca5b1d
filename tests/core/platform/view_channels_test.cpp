/*
 * Sends a method call through the channels of a real EngineView and checks the reply before and
 * after the view is deleted. The channels object outlives the view, so it has to notice that the
 * plugin registry has gone.
 */
#include "core/platform/view_channels.hpp"

#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <optional>

#include "engine/engine_view.hpp"

namespace bramet {
namespace {

TEST(ViewChannelsTest, CallsReachTheViewsPluginsUntilTheViewGoes) {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    Gtk::Main::init_gtkmm_internals();
    auto* view = engine::EngineView::create(std::make_shared<engine::EngineProject>(""));
    view->pluginRegistry().registrarForPlugin("EchoPlugin")->setMethodHandler(
        "test/echo", [](const engine::MethodCall& call, engine::MethodReply reply) {
            reply(engine::MethodResponse::success(call.arguments));
        });
    auto channels = viewChannels(*view);
    auto call = [&] {
        std::optional<engine::MethodResponse> answer;
        // The reply writes to a local by reference, so it must come before invoke() returns;
        // otherwise the optional is still empty and the has_value() check fails.
        channels->invoke("test/echo", {"echo", {{"n", 7}}}, [&](engine::MethodResponse r) { answer = std::move(r); });
        return answer;
    };

    auto answered = call();
    ASSERT_TRUE(answered.has_value());
    ASSERT_TRUE(answered->isSuccess());
    EXPECT_EQ(answered->value["n"], 7);

    // A call after the view went is answered, not sent to a freed registry.
    delete view;
    auto late = call();
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(late->kind, engine::MethodResponse::Kind::notImplemented);
}

}  // namespace
}  // namespace bramet
