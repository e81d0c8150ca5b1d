// The audio mini player on the real GStreamer plugin (through fakesink, which
// does not wait for the clock: files play to their end at once), with WAV
// files written by the test.

#include "features/listening/presentation/audio_mini_player.hpp"

#include "plugin_test_support.hpp"
#include "plugins/audio_player/audio_player_plugin.hpp"
#include "l10n/app_messages.hpp"
#include "support/gtk_test_support.hpp"
#include "support/test_paths.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

namespace bramet {
namespace {

using namespace std::chrono_literals;

// Answers zero at every call, so the real time a test takes can't reach the playback clock through
// it.
class SteadyTime final : public MonotonicTime {
public:
    PlaybackDuration now() const override { return PlaybackDuration{0}; }
};

TEST(AudioMiniPlayerPluginTest, LengthsAreReportedOnceInWholeSecondsAndBadFilesFail) {
    if (!test::initDisplay() || !test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    engine::PluginRegistry registry;
    plugins::audioPlayerPluginRegisterWithRegistrar(*registry.registrarForPlugin(plugins::kAudioPlayerPluginName));
    // Joins the app's side to the plugin within this process: a channel call goes straight into
    // the registry.
    PlatformChannels channels([&registry](const std::string& channel, engine::MethodCall call,
                                          engine::MethodReply reply) {
        registry.invokeMethod(channel, std::move(call), std::move(reply));
    });
    test::TempDir dir;
    test::writeSilentWav(dir.path() / "short.wav", 0.6);
    test::writeSilentWav(dir.path() / "take.wav", 3.4);
    std::ofstream(dir.path() / "corrupt.wav") << "RIFF\x10\0\0\0WAVEjunkjunkjunk";
    AppMessages messages("en");

    struct Case {
        const char* file;
        // The whole seconds onDuration should report, cut and not rounded: 3.4 s gives 3, while
        // 0.6 s gives no report at all, where rounding would have given 1.
        std::vector<int> durations;
        bool fails;
        PlaybackDuration clockDuration;
    };
    const Case cases[] = {
        {"short.wav", {}, false, 600ms},
        {"take.wav", {3}, false, 3400ms},
        {"corrupt.wav", {}, true, PlaybackDuration{0}},
    };
    SteadyTime time;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        PlaybackClock clock(time);
        std::vector<int> durations;
        int errors = 0;
        bool played = false, ended = false;
        // The end is read from the clock: stopped and back at zero. A clock that has not started
        // yet can look the same, so it counts only after playing was seen. Both flags stay set
        // once set, whatever changes follow.
        clock.signalChanged().connect([&] {
            played = played || clock.playing();
            if (played && !clock.playing() && clock.position() == PlaybackDuration{0}) ended = true;
        });
        {
            // The player lives in an inner block so that the checks below run after its
            // destruction. The clock, the counters and the channels it refers to are declared
            // outside and outlive it.
            AudioMiniPlayer player(channels, messages.current(), clock,
                                   {.link = {.kind = ScoreMediaKind::localAudio, .url = (dir.path() / c.file).string()},
                                    .onError = [&](std::exception_ptr) { ++errors; },
                                    .onDuration = [&](int s) { durations.push_back(s); }});
            EXPECT_TRUE(clock.hasSeek());
            player.start();
            // A bad file never plays, so its round waits for the error instead of the end.
            ASSERT_TRUE(test::runUntil([&] { return c.fails ? errors > 0 : ended; }));
            EXPECT_EQ(durations, c.durations);
            // Compared for the playable files only, with the tolerance in PlaybackDuration's own
            // ticks. The clock keeps the fraction that the reported whole seconds lose.
            if (!c.fails) EXPECT_NEAR(clock.duration()->count(), c.clockDuration.count(), 20'000);
        }
        EXPECT_FALSE(clock.hasSeek()) << "closing the player detaches its seek";
        // Checked after the player is closed, so an error raised while closing would count too.
        EXPECT_EQ(errors, c.fails ? 1 : 0);
    }
}

}  // namespace
}  // namespace bramet
