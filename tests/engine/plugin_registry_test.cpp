/*
 * Exercises PluginRegistry as the meeting point of plugins and app, in both directions. A plugin
 * gets a registrar by name and sets channel handlers that invokeMethod reaches, while invokeApp
 * carries a plugin's call to the handler the app has set. Replies come through callbacks and are
 * checked straight after the call, so the tests count on handlers that answer before the call
 * returns. The caller is owed one answer whether the handler replies twice, throws or does not
 * exist.
 */
#include "engine/plugin_registry.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace bramet::engine;

namespace {

// The callback fills a local vector by reference and the function returns at once, so use it only
// with handlers that reply during the call. A vector is used instead of a single value so that a
// second answer would show in its size.
std::vector<MethodResponse> callAndCollect(PluginRegistry& registry, const std::string& channel, MethodCall call) {
    std::vector<MethodResponse> answers;
    registry.invokeMethod(channel, std::move(call), [&](MethodResponse r) { answers.push_back(std::move(r)); });
    return answers;
}

}  // namespace

TEST(PluginRegistry, HandsOutRegistrarsByNameInTheOrderAsked) {
    PluginRegistry registry;
    auto first = registry.registrarForPlugin("B");
    auto second = registry.registrarForPlugin("A");
    auto again = registry.registrarForPlugin("B");
    EXPECT_EQ(first->pluginName(), "B");
    EXPECT_EQ(second->pluginName(), "A");
    // Names keep the order of the first request and are not sorted; asking for "B" again adds
    // nothing.
    EXPECT_EQ(registry.pluginNames(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(first->view(), nullptr);
    EXPECT_EQ(first->window(), nullptr);
}

TEST(PluginRegistry, HandlersOutliveTheirRegistrarAndAnswerCalls) {
    PluginRegistry registry;
    {
        // The inner scope drops the test's registrar before the call is made, so the handler has
        // to be kept alive by the registry.
        auto registrar = registry.registrarForPlugin("Echo");
        registrar->setMethodHandler("test/echo", [](const MethodCall& call, MethodReply reply) {
            reply(MethodResponse::success({{"method", call.method}, {"arguments", call.arguments}}));
        });
    }
    auto answers = callAndCollect(registry, "test/echo", {"ping", {{"n", 3}}});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].isSuccess());
    EXPECT_EQ(answers[0].value["method"], "ping");
    EXPECT_EQ(answers[0].value["arguments"]["n"], 3);
    EXPECT_EQ(registry.channelOwner("test/echo"), "Echo");
}

TEST(PluginRegistry, EveryCallIsAnsweredExactlyOnce) {
    PluginRegistry registry;
    auto registrar = registry.registrarForPlugin("Odd");
    // The first reply wins: the check at the end of the test expects the value 1, and the 2 is
    // dropped.
    registrar->setMethodHandler("test/twice", [](const MethodCall&, MethodReply reply) {
        reply(MethodResponse::success(1));
        reply(MethodResponse::success(2));
    });
    // An exception before any reply must become an error answer with the code "exception" and must
    // not escape to the caller.
    registrar->setMethodHandler("test/throws", [](const MethodCall&, MethodReply) {
        throw std::runtime_error("broken plugin");
    });
    // Here the call is already answered when the exception comes, so the success stands and no
    // error answer may follow it.
    registrar->setMethodHandler("test/answers-then-throws", [](const MethodCall&, MethodReply reply) {
        reply(MethodResponse::success(true));
        throw std::runtime_error("late failure");
    });

    struct Case {
        const char* channel;
        MethodResponse::Kind kind;
        const char* errorCode;
    };
    const Case cases[] = {
        {"test/twice", MethodResponse::Kind::success, ""},
        {"test/throws", MethodResponse::Kind::error, "exception"},
        {"test/answers-then-throws", MethodResponse::Kind::success, ""},
        {"test/nobody", MethodResponse::Kind::notImplemented, ""},
    };
    for (const Case& c : cases) {
        auto answers = callAndCollect(registry, c.channel, {"go", nullptr});
        // Must be an ASSERT, since the next checks index the first answer and an empty vector has
        // none.
        ASSERT_EQ(answers.size(), 1u) << c.channel;
        EXPECT_EQ(answers[0].kind, c.kind) << c.channel;
        EXPECT_EQ(answers[0].errorCode, c.errorCode) << c.channel;
    }
    EXPECT_EQ(callAndCollect(registry, "test/twice", {"go", nullptr})[0].value, 1);
}

TEST(PluginRegistry, ALaterHandlerReplacesAndAnEmptyOneRemoves) {
    PluginRegistry registry;
    auto registrar = registry.registrarForPlugin("P");
    registrar->setMethodHandler("c", [](const MethodCall&, MethodReply r) { r(MethodResponse::success("old")); });
    registrar->setMethodHandler("c", [](const MethodCall&, MethodReply r) { r(MethodResponse::success("new")); });
    EXPECT_EQ(callAndCollect(registry, "c", {"m", nullptr})[0].value, "new");
    // An empty handler unregisters the channel, after which a call is answered as on a channel
    // that never had a handler.
    registrar->setMethodHandler("c", nullptr);
    EXPECT_FALSE(registry.hasChannel("c"));
    EXPECT_EQ(callAndCollect(registry, "c", {"m", nullptr})[0].kind, MethodResponse::Kind::notImplemented);
}

TEST(PluginRegistry, PluginsCallTheAppsHandlerOfAChannel) {
    PluginRegistry registry;
    auto registrar = registry.registrarForPlugin("midi");
    std::vector<std::string> seen;
    std::vector<MethodResponse::Kind> replies;
    auto collect = [&](MethodResponse r) { replies.push_back(r.kind); };
    // No app handler is set yet, so this call is answered notImplemented; it is not kept for the
    // handler set below, which is why `seen` ends with one entry.
    registrar->invokeApp("app/midi", {"onMidi", {{"data", {1}}}}, collect);
    registry.setAppHandler("app/midi", [&](const MethodCall& call, MethodReply r) {
        seen.push_back(call.method);
        r(MethodResponse::success());
    });
    registrar->invokeApp("app/midi", {"onMidi", nullptr}, collect);
    registry.setAppHandler("app/throws", [](const MethodCall&, MethodReply) { throw std::runtime_error("bad"); });
    registrar->invokeApp("app/throws", {"onMidi", nullptr}, collect);
    registry.setAppHandler("app/midi", nullptr);
    registrar->invokeApp("app/midi", {"onMidi", nullptr}, collect);
    EXPECT_EQ(seen, (std::vector<std::string>{"onMidi"}));
    // One reply per invokeApp, in call order: before the handler, with it, with the throwing one,
    // and after the removal.
    EXPECT_EQ(replies, (std::vector<MethodResponse::Kind>{MethodResponse::Kind::notImplemented,
                                                          MethodResponse::Kind::success, MethodResponse::Kind::error,
                                                          MethodResponse::Kind::notImplemented}));
}
