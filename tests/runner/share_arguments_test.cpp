/*
 * Checks how a command line is split into shared texts and files, and how both wait in a
 * PendingShares until the app can take them. The parsing tests compare plain functions over
 * argument lists with the lists expected. The delivery tests play the app's part on a
 * PluginRegistry: serve, queue, drain the queue with takePending, then set an app handler, after
 * which a delivery reaches that handler and leaves the queue empty. The order of these steps
 * matters, as each assertion rests on the queue the step before it left.
 */
#include "share_arguments.hpp"

#include <gtest/gtest.h>

using namespace bramet::runner;
using bramet::engine::MethodCall;
using bramet::engine::MethodResponse;
using bramet::engine::PluginRegistry;

// "--share" takes the whole next argument and "--share=" the rest of its own, newline included.
// "--shared" merely begins like the option and the last "--share" has nothing after it, so neither
// yields a text.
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
    // A registry alone is not enough: with no app handler set the text is queued, just as with the
    // null registry below.
    pending.deliver(&registry, "before the app listens");
    pending.deliver(nullptr, "before the window");
    EXPECT_EQ(pending.texts().size(), 3u);

    std::vector<std::string> taken;
    // The reply has to come before invokeMethod returns, since taken is compared right after it
    // with no main loop run between.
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

// `bramet FILE...`: every argument that is no option and no text of --share
// is a file, made absolute against the folder the command was given in (a
// running instance it is forwarded to works elsewhere).
TEST(ShareArguments, FilesOnTheCommandLineAreReadAndMadeAbsolute) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> absolute;
        std::vector<std::string> files;
    };
    // Against /home/me, "../b/song.cho" loses "me" and becomes /home/b/song.cho, while /srv/x.pdf
    // stays as it is. After "--" even "--odd name.cho" and "-" are file names.
    const Case cases[] = {
        {{"gig.bramet"}, {"/home/me/gig.bramet"}, {"/home/me/gig.bramet"}},
        {{"../b/song.cho", "/srv/x.pdf"}, {"/home/b/song.cho", "/srv/x.pdf"}, {"/home/b/song.cho", "/srv/x.pdf"}},
        {{"--share", "song.cho", "other.cho"},
         {"--share", "song.cho", "/home/me/other.cho"},
         {"/home/me/other.cho"}},
        {{"--share=x", "--version"}, {"--share=x", "--version"}, {}},
        {{"--", "--odd name.cho", "-"}, {"--", "/home/me/--odd name.cho", "/home/me/-"},
         {"/home/me/--odd name.cho", "/home/me/-"}},
    };
    for (const auto& c : cases) {
        const auto absolute = withAbsoluteFiles(c.arguments, "/home/me");
        EXPECT_EQ(absolute, c.absolute) << c.arguments.front();
        // Reads the rewritten list, so "--share" must still stand before its text there; without
        // it "song.cho" would count as a file.
        EXPECT_EQ(filesInArguments(absolute), c.files) << c.arguments.front();
    }
}

// The files of one command line travel together, in the order texts and
// files came: kept until the app asks, then handed straight to it.
TEST(ShareArguments, FilesWaitBesideTextsThenGoToTheApp) {
    PluginRegistry registry;
    PendingShares pending;
    pending.serve(registry);
    pending.add("first text");
    pending.addFiles({"/home/me/a.cho", "/home/me/b.cho"});
    // An empty list adds no entry, so the size below is 3: one text and two groups of files.
    pending.addFiles({});
    pending.deliverFiles(&registry, {"/home/me/gig.bramet"});
    EXPECT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending.texts(), (std::vector<std::string>{"first text"}));

    nlohmann::json taken;
    registry.invokeMethod(kShareChannel, MethodCall{"takePending", nullptr}, [&](MethodResponse response) {
        ASSERT_TRUE(response.isSuccess());
        taken = response.value;
    });
    // A text is a bare string and a group an object with "files", which lets one list carry both
    // in order.
    EXPECT_EQ(taken, nlohmann::json::parse(R"(["first text", {"files": ["/home/me/a.cho", "/home/me/b.cho"]},
                                               {"files": ["/home/me/gig.bramet"]}])"));
    EXPECT_EQ(pending.size(), 0u);

    std::vector<nlohmann::json> received;
    registry.setAppHandler(kShareChannel, [&](const MethodCall& call, bramet::engine::MethodReply reply) {
        received.push_back({{"method", call.method}, {"arguments", call.arguments}});
        reply(MethodResponse::success());
    });
    pending.deliverFiles(&registry, {"/home/me/later.pdf"});
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], nlohmann::json::parse(R"({"method": "open", "arguments": {"files": ["/home/me/later.pdf"]}})"));
    EXPECT_EQ(pending.size(), 0u);
}
