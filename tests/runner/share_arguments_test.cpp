#include "share_arguments.hpp"

#include <gtest/gtest.h>

using namespace bramet::runner;
using bramet::engine::MethodCall;
using bramet::engine::MethodResponse;
using bramet::engine::PluginRegistry;

TEST(ShareArguments, OnlyTextsGivenWithShareAreRead) {
    const std::vector<std::string> arguments{"/home/me/song.cho", "--share", "https://youtu.be/x", "--share=[Verse]\nC",
                                             "--shared", "--share"};
    EXPECT_EQ(sharesInArguments(arguments), (std::vector<std::string>{"https://youtu.be/x", "[Verse]\nC"}));
    EXPECT_TRUE(sharesInArguments({"/home/me/song.cho"}).empty()) << "a file path imports nothing";
}

// Texts wait until the app listens; after that they go straight to it.
TEST(ShareArguments, TextsWaitForTheAppsHandlerThenGoToIt) {
    PluginRegistry registry;
    PendingShares pending;
    pending.serve(registry);
    pending.add("first start");
    pending.deliver(&registry, "before the app listens");
    pending.deliver(nullptr, "before the window");
    EXPECT_EQ(pending.texts().size(), 3u);

    std::vector<std::string> taken;
    registry.invokeMethod(kShareChannel, MethodCall{"takePending", nullptr}, [&](MethodResponse response) {
        ASSERT_TRUE(response.isSuccess());
        for (const auto& text : response.value) taken.push_back(text.get<std::string>());
    });
    EXPECT_EQ(taken, (std::vector<std::string>{"first start", "before the app listens", "before the window"}));
    EXPECT_TRUE(pending.texts().empty());

    std::vector<std::string> received;
    registry.setAppHandler(kShareChannel, [&](const MethodCall& call, bramet::engine::MethodReply reply) {
        received.push_back(call.arguments["text"].get<std::string>());
        reply(MethodResponse::success());
    });
    pending.deliver(&registry, "later start");
    EXPECT_EQ(received, (std::vector<std::string>{"later start"}));
    EXPECT_TRUE(pending.texts().empty());
}
