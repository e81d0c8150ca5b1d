#include "plugin_test_support.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>

namespace bramet::test {

namespace {

std::filesystem::path& homeSlot() {
    static std::filesystem::path home;
    return home;
}

// GIO and WebKit read the XDG folders once, on first use: they are pointed at
// a private home before any test runs. The home has a stand-in web browser,
// the default handler for http and https links.
class PluginTestHome : public ::testing::Environment {
public:
    void SetUp() override {
        char pattern[] = "/tmp/bramet-plugins-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        homeSlot() = made;
        const std::filesystem::path home = made;
        for (const char* dir : {"data/applications", "config", "cache", "runtime"}) {
            std::filesystem::create_directories(home / dir);
        }
        std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        setenv("BRAMET_DATA_DIR", (home / "bramet").c_str(), 1);
        setenv("BRAMET_AUDIO_SINK", "fakesink", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        std::ofstream(home / "data/applications/bramet-test-browser.desktop")
            << "[Desktop Entry]\nType=Application\nName=Test Browser\nExec=/bin/true %u\n"
               "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
        std::ofstream(home / "config/mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/http=bramet-test-browser.desktop\n"
               "x-scheme-handler/https=bramet-test-browser.desktop\n";
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(homeSlot(), ignored);
    }
};

[[maybe_unused]] ::testing::Environment* const kHome = ::testing::AddGlobalTestEnvironment(new PluginTestHome);

}  // namespace

const std::filesystem::path& pluginTestHome() { return homeSlot(); }

bool initDisplay() { return gtk_init_check(nullptr, nullptr); }

bool runUntil(const std::function<bool()>& condition, int limitSeconds) {
    bool timedOut = false;
    guint limit = g_timeout_add_seconds(
        static_cast<guint>(limitSeconds),
        [](gpointer data) -> gboolean {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut);
    while (!condition() && !timedOut) g_main_context_iteration(nullptr, TRUE);
    if (!timedOut) g_source_remove(limit);
    return condition();
}

engine::MethodResponse callAndWait(engine::PluginRegistry& registry, const std::string& channel,
                                   engine::MethodCall call) {
    std::optional<engine::MethodResponse> answer;
    registry.invokeMethod(channel, std::move(call), [&](engine::MethodResponse r) { answer = std::move(r); });
    bool answered = runUntil([&] { return answer.has_value(); });
    EXPECT_TRUE(answered) << channel << " did not answer";
    if (!answered) return engine::MethodResponse::error("test", "no answer");
    return *answer;
}

}  // namespace bramet::test
