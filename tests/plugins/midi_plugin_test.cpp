// MIDI input from the desktop side: sequencer events decoded to raw bytes,
// the loopback socket, and a real sequencer where the machine has one.

#include "plugins/midi/midi_plugin.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "plugin_test_support.hpp"

namespace bramet::plugins {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Value-initialized, so fields a test doesn't set are zero: the two events made without data carry
// nothing but their type.
snd_seq_event_t event(snd_seq_event_type_t type) {
    snd_seq_event_t e{};
    e.type = type;
    return e;
}

// The first byte joins the message kind and the channel: a program change on channel 5 gives 0xC0
// | 5 = 0xC5, and a note off on channel 9 gives 0x80 | 9 = 0x89. A program change has one data
// byte, the others two. Events that aren't channel messages decode to no bytes.
TEST(MidiPlugin, SequencerEventsBecomeRawBytes) {
    auto note = event(SND_SEQ_EVENT_NOTEON);
    // The order is channel, note, velocity, then release velocity and duration, which the raw
    // bytes leave out.
    note.data.note = {0, 60, 100, 0, 0};
    auto pedal = event(SND_SEQ_EVENT_CONTROLLER);
    pedal.data.control.channel = 0;
    pedal.data.control.param = 64;
    pedal.data.control.value = 127;
    auto program = event(SND_SEQ_EVENT_PGMCHANGE);
    program.data.control.channel = 5;
    program.data.control.value = 2;
    auto release = event(SND_SEQ_EVENT_NOTEOFF);
    release.data.note = {9, 36, 0, 0, 0};
    auto announce = event(SND_SEQ_EVENT_PORT_START);
    auto clock = event(SND_SEQ_EVENT_CLOCK);
    const struct {
        const char* name;
        snd_seq_event_t event;
        Bytes bytes;
    } cases[] = {
        {"note on", note, {0x90, 60, 100}},
        {"sustain down", pedal, {0xB0, 64, 127}},
        {"program", program, {0xC5, 2}},
        {"note off", release, {0x89, 36, 0}},
        {"announcement", announce, {}},
        {"clock", clock, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeSeqEvent(c.event), c.bytes) << c.name;
}

// The app's side of the channel: it registers the plugin and records each call the plugin makes,
// in order of arrival. The handler holds this, so a Listener must stay where it was built.
struct Listener {
    engine::PluginRegistry registry;
    std::vector<nlohmann::json> calls;
    Listener() {
        auto registrar = registry.registrarForPlugin(kMidiPluginName);
        midiPluginRegisterWithRegistrar(*registrar);
        registry.setAppHandler(kMidiPluginChannel, [this](const engine::MethodCall& call, engine::MethodReply reply) {
            calls.push_back({{"method", call.method}, {"arguments", call.arguments}});
            reply(engine::MethodResponse::success());
        });
    }
    // The destructor's body runs before the members are destroyed, so the plugin handles "cancel"
    // while the registry and the list of calls still exist.
    ~Listener() { test::callAndWait(registry, kMidiPluginChannel, {"cancel", nullptr}); }
};

TEST(MidiPlugin, LoopbackBytesComeAsOnMidi) {
    // The process id keeps test runs going on at the same time from sharing one socket path.
    const auto path = std::filesystem::temp_directory_path() / ("bramet-midi-test-" + std::to_string(::getpid()));
    setenv("BRAMET_MIDI_LOOPBACK", path.c_str(), 1);
    {
        // The inner scope makes the destructor's "cancel" run before the check that the socket
        // file is gone.
        Listener listener;
        auto answer = test::callAndWait(listener.registry, kMidiPluginChannel, {"listen", nullptr});
        ASSERT_TRUE(answer.isSuccess()) << answer.errorMessage;
        // A datagram socket needs no connection, and one sendto arrives as one whole message.
        int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed and one byte is held back, so the path always ends in a null.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const std::uint8_t bytes[] = {0x90, 60, 100};
        ASSERT_EQ(::sendto(fd, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&address), sizeof address), 3);
        ::close(fd);
        // The bytes reach the handler through the main loop, so the loop has to run before calls
        // is looked at.
        ASSERT_TRUE(test::runUntil([&] { return !listener.calls.empty(); }));
        EXPECT_EQ(listener.calls[0]["method"], "onMidi");
        EXPECT_EQ(listener.calls[0]["arguments"]["data"], nlohmann::json::array({0x90, 60, 100}));
        EXPECT_EQ(listener.calls[0]["arguments"]["device"], "loopback");
    }
    unsetenv("BRAMET_MIDI_LOOPBACK");
    EXPECT_FALSE(std::filesystem::exists(path)) << "cancel takes the socket away";
}

TEST(MidiPlugin, WithoutASequencerListenAnswersAlsasError) {
    if (std::filesystem::exists("/dev/snd/seq")) GTEST_SKIP() << "this machine has an ALSA sequencer";
    // With no loopback path set, "listen" has to turn to the sequencer, and its failure must come
    // back as an error with a text.
    unsetenv("BRAMET_MIDI_LOOPBACK");
    Listener listener;
    auto answer = test::callAndWait(listener.registry, kMidiPluginChannel, {"listen", nullptr});
    EXPECT_EQ(answer.kind, engine::MethodResponse::Kind::error);
    EXPECT_FALSE(answer.errorMessage.empty());
}

TEST(MidiPlugin, ASecondClientsNoteAndPedalReachTheApp) {
    if (!std::filesystem::exists("/dev/snd/seq")) GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq is missing)";
    unsetenv("BRAMET_MIDI_LOOPBACK");
    // The sender first: "listen" connects every readable port it finds.
    snd_seq_t* sender = nullptr;
    ASSERT_GE(snd_seq_open(&sender, "default", SND_SEQ_OPEN_OUTPUT, 0), 0);
    snd_seq_set_client_name(sender, "Test pedal");
    // Both capabilities are needed: one makes the port readable, the other lets another client
    // subscribe to it.
    const int port = snd_seq_create_simple_port(sender, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC);
    Listener listener;
    ASSERT_TRUE(test::callAndWait(listener.registry, kMidiPluginChannel, {"listen", nullptr}).isSuccess());
    // The event is taken by value, so the addressing goes into a copy. It is sent to whoever
    // subscribed to the port, with no queue and no output buffer, so nothing has to be flushed.
    auto send = [&](snd_seq_event_t e) {
        snd_seq_ev_set_source(&e, port);
        snd_seq_ev_set_subs(&e);
        snd_seq_ev_set_direct(&e);
        snd_seq_event_output_direct(sender, &e);
    };
    snd_seq_event_t note{};
    snd_seq_ev_set_noteon(&note, 0, 60, 100);
    send(note);
    snd_seq_event_t pedal{};
    snd_seq_ev_set_controller(&pedal, 0, 64, 127);
    send(pedal);
    // Waits for both events, since the checks below index the calls in the order they were sent.
    ASSERT_TRUE(test::runUntil([&] { return listener.calls.size() >= 2; }));
    EXPECT_EQ(listener.calls[0]["arguments"]["data"], nlohmann::json::array({0x90, 60, 100}));
    EXPECT_EQ(listener.calls[1]["arguments"]["data"], nlohmann::json::array({0xB0, 64, 127}));
    // The device is named after the sending client, not after its port "out".
    EXPECT_EQ(listener.calls[0]["arguments"]["device"], "Test pedal");
    snd_seq_close(sender);
}

}  // namespace
}  // namespace bramet::plugins
