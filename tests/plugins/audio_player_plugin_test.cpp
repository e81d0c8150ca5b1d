/*
 * Drives the audio player plugin through its method channel, as the app would, with files written
 * into a temporary folder. Each test creates a player and passes the returned playerId to the
 * calls that follow. What happens during playback comes back through "events" calls, which wait
 * until there is something to tell, so the tests ask again until the event they need has arrived.
 * Disposing a player ends its id and answers a call still waiting on it.
 */
#include "plugins/audio_player/audio_player_plugin.hpp"

#include "plugin_test_support.hpp"
#include "support/test_paths.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

using namespace bramet;
using engine::MethodResponse;

namespace {

class AudioPlayerPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto registrar = registry.registrarForPlugin(plugins::kAudioPlayerPluginName);
        plugins::audioPlayerPluginRegisterWithRegistrar(*registrar);
    }
    MethodResponse call(const std::string& method, nlohmann::json arguments = nullptr) {
        return test::callAndWait(registry, plugins::kAudioPlayerChannel, {method, std::move(arguments)});
    }
    // Events until one of the given type arrived (a failed call ends the wait).
    std::vector<nlohmann::json> eventsUntil(int id, const std::string& type) {
        // The result may lack the wanted type, when a call failed or the rounds ran out, so
        // callers check what they got.
        std::vector<nlohmann::json> seen;
        // The limit keeps a missing event from looping for good. An answer with no events in it
        // just leads to the next round.
        for (int round = 0; round < 200; ++round) {
            MethodResponse r = call("events", {{"playerId", id}});
            if (!r.isSuccess()) break;
            bool found = false;
            for (const auto& e : r.value) {
                seen.push_back(e);
                // The batch is read to its end even after a match, so events that came along with
                // the wanted one are kept; the check of the state after the end relies on this.
                found = found || e["type"] == type;
            }
            if (found) break;
        }
        return seen;
    }
    engine::PluginRegistry registry;
    test::TempDir dir;
};

TEST_F(AudioPlayerPluginTest, LoadsAClickAndPlaysIt) {
    std::filesystem::path click = dir.path() / "click.wav";
    test::writeSilentWav(click);
    MethodResponse created = call("create");
    ASSERT_TRUE(created.isSuccess()) << created.errorMessage;
    int id = created.value["playerId"];

    MethodResponse loaded = call("setSource", {{"playerId", id}, {"path", click.string()}});
    ASSERT_TRUE(loaded.isSuccess()) << loaded.errorMessage;
    ASSERT_TRUE(loaded.value["durationMs"].is_number());
    // Written without a length, the test file lasts half a second; 20 ms either way are allowed.
    EXPECT_NEAR(loaded.value["durationMs"].get<double>(), 500, 20);

    EXPECT_TRUE(call("setVolume", {{"playerId", id}, {"volume", 0.5}}).isSuccess());
    EXPECT_TRUE(call("play", {{"playerId", id}}).isSuccess());
    EXPECT_TRUE(call("stop", {{"playerId", id}}).isSuccess());
    EXPECT_TRUE(call("dispose", {{"playerId", id}}).isSuccess());
    // The id is unknown once its player is disposed, and the call fails instead of being ignored.
    EXPECT_EQ(call("play", {{"playerId", id}}).errorCode, "no_player");
}

TEST_F(AudioPlayerPluginTest, ReportsLengthStatePositionAndEnd) {
    std::filesystem::path take = dir.path() / "take.wav";
    test::writeSilentWav(take, 3.4);
    int id = call("create").value["playerId"];
    ASSERT_TRUE(call("setSource", {{"playerId", id}, {"path", take.string()}}).isSuccess());
    ASSERT_TRUE(call("play", {{"playerId", id}}).isSuccess());
    // fakesink does not wait for the clock: the file runs to its end at once.
    auto events = eventsUntil(id, "completed");
    int durations = 0;
    bool played = false, completed = false;
    for (const auto& e : events) {
        if (e["type"] == "duration") {
            ++durations;
            EXPECT_NEAR(e["durationMs"].get<double>(), 3400, 20);
        }
        played = played || (e["type"] == "state" && e["state"] == "playing");
        completed = completed || e["type"] == "completed";
        // The flag is updated on the line above, so a length that arrives after the end fails
        // here.
        EXPECT_FALSE(completed && e["type"] == "duration") << "the length is told before the end";
    }
    EXPECT_EQ(durations, 1) << "the length is told once";
    EXPECT_TRUE(played);
    ASSERT_TRUE(completed);

    // After the end the file rests paused at the start (the state may have
    // come with the end); a seek tells the new place.
    std::string lastState;
    // States from before the end are passed over; of those after it, the last one counts.
    bool afterEnd = false;
    for (const auto& e : events) {
        afterEnd = afterEnd || e["type"] == "completed";
        if (afterEnd && e["type"] == "state") lastState = e["state"];
    }
    // Still empty when the batch stopped at the end event, so one more wait fetches the state.
    if (lastState.empty()) {
        auto rest = eventsUntil(id, "state");
        ASSERT_FALSE(rest.empty());
        lastState = rest.back()["state"];
    }
    EXPECT_EQ(lastState, "paused");
    ASSERT_TRUE(call("seek", {{"playerId", id}, {"positionMs", 1500}}).isSuccess());
    // The rewind at the end may still report its 0 first; the seek's place follows.
    double place = -1;
    // Starting at -1, the place is 1501 away from 1500, so the first round runs. A late 0 from the
    // rewind is 1500 away and leads to another round; 1490 would stop the loop. Five rounds are
    // the limit.
    for (int i = 0; i < 5 && std::abs(place - 1500) > 30; ++i) {
        auto moved = eventsUntil(id, "position");
        ASSERT_FALSE(moved.empty());
        place = moved.back()["positionMs"].get<double>();
    }
    EXPECT_NEAR(place, 1500, 30);
}

TEST_F(AudioPlayerPluginTest, AnEventsCallWaitsAndDisposeEndsIt) {
    int id = call("create").value["playerId"];
    std::vector<MethodResponse> answers;
    // Called directly and not through call(), which waits for an answer that isn't due yet.
    registry.invokeMethod(plugins::kAudioPlayerChannel, {"events", {{"playerId", id}}},
                          [&](MethodResponse r) { answers.push_back(std::move(r)); });
    EXPECT_TRUE(answers.empty()) << "nothing happened yet: the call waits";
    registry.invokeMethod(plugins::kAudioPlayerChannel, {"events", {{"playerId", id}}},
                          [&](MethodResponse r) { answers.push_back(std::move(r)); });
    // No main loop runs between the two calls, so the older one must be answered from within the
    // newer. It gets a success with an empty list, not an error, and a client can simply go on
    // asking.
    ASSERT_EQ(answers.size(), 1u) << "a newer call answers the older one";
    EXPECT_TRUE(answers[0].isSuccess());
    EXPECT_TRUE(answers[0].value.empty());
    ASSERT_TRUE(call("dispose", {{"playerId", id}}).isSuccess());
    // Disposing answers the waiting call with an error, so a client's loop over events comes to
    // its end.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].errorCode, "disposed");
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
    // The codes tell apart where a source is turned down: a path that can't be played gives
    // load_failed, whether the file is missing or holds text; a relative path gives bad_source; no
    // path at all gives bad_arguments. One player serves all rows, so a failed load must leave it
    // usable for the next.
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
