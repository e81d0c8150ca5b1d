#include "plugins/audio_player/audio_player_plugin.hpp"

#include "plugin_test_support.hpp"
#include "support/test_paths.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

using namespace bramet;
using engine::MethodResponse;

namespace {

// Half a second of 8 kHz 16-bit mono silence.
void writeWav(const std::filesystem::path& file) {
    const uint32_t rate = 8000, samples = 4000, dataBytes = samples * 2;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    u32(36 + dataBytes);
    out << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out << "data";
    u32(dataBytes);
    std::string silence(dataBytes, '\0');
    out.write(silence.data(), silence.size());
}

class AudioPlayerPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto registrar = registry.registrarForPlugin(plugins::kAudioPlayerPluginName);
        plugins::audioPlayerPluginRegisterWithRegistrar(*registrar);
    }
    MethodResponse call(const std::string& method, nlohmann::json arguments = nullptr) {
        return test::callAndWait(registry, plugins::kAudioPlayerChannel, {method, std::move(arguments)});
    }
    engine::PluginRegistry registry;
    test::TempDir dir;
};

TEST_F(AudioPlayerPluginTest, LoadsAClickAndPlaysIt) {
    std::filesystem::path click = dir.path() / "click.wav";
    writeWav(click);
    MethodResponse created = call("create");
    ASSERT_TRUE(created.isSuccess()) << created.errorMessage;
    int id = created.value["playerId"];

    MethodResponse loaded = call("setSource", {{"playerId", id}, {"path", click.string()}});
    ASSERT_TRUE(loaded.isSuccess()) << loaded.errorMessage;
    ASSERT_TRUE(loaded.value["durationMs"].is_number());
    EXPECT_NEAR(loaded.value["durationMs"].get<double>(), 500, 20);

    EXPECT_TRUE(call("setVolume", {{"playerId", id}, {"volume", 0.5}}).isSuccess());
    EXPECT_TRUE(call("play", {{"playerId", id}}).isSuccess());
    EXPECT_TRUE(call("stop", {{"playerId", id}}).isSuccess());
    EXPECT_TRUE(call("dispose", {{"playerId", id}}).isSuccess());
    EXPECT_EQ(call("play", {{"playerId", id}}).errorCode, "no_player");
}

TEST_F(AudioPlayerPluginTest, AFileThatIsNoAudioIsAnError) {
    std::filesystem::path notAudio = dir.path() / "song.wav";
    std::ofstream(notAudio) << "{title: not audio}\n";
    MethodResponse created = call("create");
    ASSERT_TRUE(created.isSuccess()) << created.errorMessage;
    int id = created.value["playerId"];
    struct Case {
        const char* name;
        nlohmann::json arguments;
        const char* errorCode;
    };
    const Case cases[] = {
        {"text file", {{"playerId", id}, {"path", notAudio.string()}}, "load_failed"},
        {"missing file", {{"playerId", id}, {"path", (dir.path() / "none.wav").string()}}, "load_failed"},
        {"relative path", {{"playerId", id}, {"path", "click.wav"}}, "bad_source"},
        {"no path", {{"playerId", id}}, "bad_arguments"},
    };
    for (const Case& c : cases) {
        MethodResponse r = call("setSource", c.arguments);
        EXPECT_EQ(r.kind, MethodResponse::Kind::error) << c.name;
        EXPECT_EQ(r.errorCode, c.errorCode) << c.name;
    }
}

}  // namespace
