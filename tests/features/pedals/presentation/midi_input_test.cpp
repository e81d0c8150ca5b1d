// The MIDI channel's client: listening follows the subscribers, and only
// well-formed "onMidi" calls reach them.

#include "features/pedals/presentation/providers/midi_input.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/log_capture.hpp"

namespace bramet {
namespace {

// Stands in for the platform side: notes each call as "channel method" and answers success(true)
// unless `answer` is set. The handler holds `this`, so a Platform must stay where it was built for
// as long as its channels are used.
struct Platform {
    std::vector<std::string> calls;
    std::optional<engine::MethodResponse> answer;
    std::shared_ptr<PlatformChannels> channels = std::make_shared<PlatformChannels>(
        [this](const std::string& channel, engine::MethodCall call, engine::MethodReply reply) {
            calls.push_back(channel + " " + call.method);
            reply(answer ? *answer : engine::MethodResponse::success(true));
        });
};

TEST(MidiInput, ListensWhileSomeoneSubscribes) {
    Platform platform;
    PlatformChannels& channels = *platform.channels;
    MidiInput input(channels);
    // Building the client sends nothing; the first subscription does.
    EXPECT_TRUE(platform.calls.empty());
    // Two subscribers share one "listen". The returned handles are what keeps them subscribed, so
    // dropping the results would end the listening at once.
    auto first = input.subscribe([](const MidiPress&) {});
    auto second = input.subscribe([](const MidiPress&) {});
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"app.bramet/midi listen"}));
    first.reset();
    EXPECT_EQ(platform.calls.size(), 1u);
    // Only the last handle to go sends "cancel"; resetting the first left the list of calls as it
    // was.
    second.reset();
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"app.bramet/midi listen", "app.bramet/midi cancel"}));
}

TEST(MidiInput, OnlyWellFormedCallsBecomePresses) {
    struct Case {
        const char* name;
        engine::MethodCall call;
        std::vector<MidiPress> presses;
    };
    const MidiTrigger note{MidiTriggerKind::note, 0, 60};
    // In {0x90, 60, 100} the status byte's high half, 9, is note-on and its low half, 0, the
    // channel; 60 is the note and 100 the velocity. "two notes" sends 62, 1 with no new status
    // byte, so 0x90 still holds and a second press comes out. 0xC5 0x02 is a program change on
    // channel 5, program 2. One bad byte or a device that isn't text discards the whole call.
    const Case cases[] = {
        {"note with device", {"onMidi", {{"data", {0x90, 60, 100}}, {"device", "FS-1"}}}, {{note, "FS-1"}}},
        {"no device", {"onMidi", {{"data", {0x90, 60, 100}}}}, {{note, ""}}},
        {"two notes", {"onMidi", {{"data", {0x90, 60, 100, 62, 1}}}},
         {{note, ""}, {{MidiTriggerKind::note, 0, 62}, ""}}},
        {"binary data", {"onMidi", {{"data", nlohmann::json::binary({0xC5, 0x02})}}},
         {{{MidiTriggerKind::programChange, 5, 2}, ""}}},
        {"other method", {"onBle", {{"data", {0x90, 60, 100}}}}, {}},
        {"arguments not a map", {"onMidi", {0x90, 60, 100}}, {}},
        {"data not bytes", {"onMidi", {{"data", "90 3C 64"}}}, {}},
        {"a byte out of range", {"onMidi", {{"data", {0x90, 60, 300}}}}, {}},
        {"a negative byte", {"onMidi", {{"data", {0x90, -1, 100}}}}, {}},
        {"device not text", {"onMidi", {{"data", {0x90, 60, 100}}, {"device", 7}}}, {}},
    };
    for (const auto& c : cases) {
        Platform platform;
        MidiInput input(*platform.channels);
        std::vector<MidiPress> got;
        auto subscription = input.subscribe([&](const MidiPress& press) { got.push_back(press); });
        // True means that a handler was there to receive the call, not that it was accepted:
        // malformed calls return true as well.
        ASSERT_TRUE(platform.channels->deliverIncoming(kMidiChannel, c.call)) << c.name;
        // ASSERT, not EXPECT: the loop below indexes both lists by the same `i`, so their lengths
        // must match first.
        ASSERT_EQ(got.size(), c.presses.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].trigger, c.presses[i].trigger) << c.name;
            EXPECT_EQ(got[i].device, c.presses[i].device) << c.name;
        }
    }
}

TEST(MidiInput, NoPlatformSideIsLoggedOnceAndStaysSilent) {
    test::LogCapture log;
    PlatformChannels none;  // answers everything "not implemented"
    MidiInput input(none);
    auto subscription = input.subscribe([](const MidiPress&) {});
    // The refusal is already logged when subscribe() returns, so the lines can be read without
    // waiting. It is a log line only; the subscription itself still succeeds.
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("MIDI non disponibile: "); }),
              1);
    subscription.reset();
    // With the subscription gone the channel has no handler left, and delivering returns false.
    EXPECT_FALSE(none.deliverIncoming(kMidiChannel, {"onMidi", {{"data", {0x90, 60, 100}}}}))
        << "the handler goes with the last subscriber";
}

}  // namespace
}  // namespace bramet
