/*
 * Prepares the process environment that the plugin tests share and gives them helpers that turn
 * asynchronous plugin answers into plain return values. A global test environment builds a
 * temporary home before the first test and points the XDG variables into it, and the path is kept
 * in a function-local static that pluginTestHome hands out. callAndWait sends a call through the
 * registry and drives the main loop through runUntil until the callback has stored an answer.
 */
#include "plugin_test_support.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"

namespace bramet::test {

namespace {

// The static is built on first use, so it does not depend on the order in which files initialise
// their globals. The path stays empty until SetUp has run.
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
        _dir = std::make_unique<TempDir>();
        homeSlot() = _dir->path();
        const std::filesystem::path home = _dir->path();
        for (const char* dir : {"data/applications", "config", "cache", "runtime"}) {
            std::filesystem::create_directories(home / dir);
        }
        std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
        // The last argument of 1 replaces values inherited from the shell, so the user's own
        // folders are not used.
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
    void TearDown() override { _dir.reset(); }

private:
    std::unique_ptr<TempDir> _dir;
};

// This runs during static initialisation, ahead of the tests. GoogleTest takes ownership of the
// environment and deletes it, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const kHome = ::testing::AddGlobalTestEnvironment(new PluginTestHome);

}  // namespace

const std::filesystem::path& pluginTestHome() { return homeSlot(); }

void writeSilentWav(const std::filesystem::path& file, double seconds) {
    const uint32_t rate = 8000, samples = static_cast<uint32_t>(seconds * rate), dataBytes = samples * 2;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of header remain, then the
    // data. Half a second gives 4000 samples, 8000 data bytes and a size field of 8036.
    u32(36 + dataBytes);
    out << "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out << "data";
    u32(dataBytes);
    std::string silence(dataBytes, '\0');
    out.write(silence.data(), silence.size());
}

bool initDisplay() { return gtk_init_check(nullptr, nullptr); }

bool runUntil(const std::function<bool()>& condition, int limitSeconds) {
    return pumpMainContextUntil(nullptr, condition, limitSeconds);
}

engine::MethodResponse callAndWait(engine::PluginRegistry& registry, const std::string& channel,
                                   engine::MethodCall call) {
    // On the heap: an answer that comes after this call gave up must not
    // write into its finished frame.
    auto answer = std::make_shared<std::optional<engine::MethodResponse>>();
    registry.invokeMethod(channel, std::move(call), [answer](engine::MethodResponse r) { *answer = std::move(r); });
    bool answered = runUntil([&] { return answer->has_value(); });
    EXPECT_TRUE(answered) << channel << " did not answer";
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
    // above and an error answer goes back. It also keeps the empty optional from being
    // dereferenced below.
    if (!answered) return engine::MethodResponse::error("test", "no answer");
    return **answer;
}

}  // namespace bramet::test
