// Bluetooth MIDI pedals: a 20-byte BLE-MIDI packet must decode in well under
// 2 µs; and one notification of the pedal's characteristic, from the bus to
// the pedal listener's action, must cost under 2 ms (measured here as the
// whole round trip through a private bus and the stand-in BlueZ, an upper
// bound of the main thread's share).

#include <benchmark/benchmark.h>
#include <gio/gio.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/platform/platform_channels.hpp"
#include "core/router/keys.hpp"
#include "engine/plugin_registry.hpp"
#include "fake_bluez.hpp"
#include "features/pedals/domain/ble_midi_packet.hpp"
#include "features/pedals/presentation/pedal_listener.hpp"
#include "features/pedals/presentation/providers/midi_input.hpp"
#include "plugins/ble_midi/ble_midi_plugin.hpp"
#include "plugins/private_bus.hpp"

namespace {

using namespace bramet;

// The packet holds a header byte, then a stamp, a status byte and two data bytes for the first
// note, and a stamp with two data bytes for each of the other five: 5 + 5 × 3 = 20 bytes.
void BM_DecodeBleMidiPacket20Bytes(benchmark::State& state) {
    // Header, then six notes under running status, each with its own stamp.
    const std::vector<std::uint8_t> packet{0x80, 0x81, 0x90, 0x3C, 0x40, 0x82, 0x3E, 0x40, 0x83, 0x40,
                                           0x40, 0x84, 0x41, 0x40, 0x85, 0x43, 0x40, 0x86, 0x45, 0x40};
    BleMidiPacketDecoder decoder;
    std::vector<std::uint8_t> out;
    // Room is taken before the timed loop; clear() keeps it, so the 18 decoded bytes cause no
    // allocation while the clock runs.
    out.reserve(64);
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(decoder.decodeInto(packet, out));
    }
    // Six notes at three bytes each, with the status byte written out for every note, give 18. The
    // buffer is emptied on each pass, so this checks the last decode.
    if (out.size() != 18) state.SkipWithError("the packet did not decode");
}
BENCHMARK(BM_DecodeBleMidiPacket20Bytes);

// Turns the default main context until done() holds, for at most 200,000 turns. TRUE lets a turn
// sleep until a source is ready instead of spinning. The limit counts turns, not time, and the
// final done() tells the caller whether the wait succeeded.
bool pumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 200000 && !done(); ++i) g_main_context_iteration(nullptr, TRUE);
    return done();
}

void BM_NotificationToOnAction(benchmark::State& state) {
    constexpr const char* kPedal = "C0:FF:EE:00:00:01";
    test::PrivateBus bus;
    GDBusConnection* fakeBus = bus.connect();
    {
        fake::FakeBluez bluez(fakeBus);
        bluez.addDevice({kPedal, "FS-1 BLE", false});
        engine::PluginRegistry registry;
        auto registrar = registry.registrarForPlugin(plugins::kBleMidiPluginName);
        plugins::bleMidiPluginRegisterWithRegistrar(*registrar);
        // The two lambdas join both directions: calls from the app go to the plugin registry, and
        // handlers set by the app are stored there for calls from plugins. Both hold the registry
        // by reference, so it is declared first and destroyed later.
        PlatformChannels channels(
            [&](const std::string& c, engine::MethodCall call, engine::MethodReply reply) {
                registry.invokeMethod(c, std::move(call), std::move(reply));
            },
            [&](const std::string& c, engine::MethodHandler handler) { registry.setAppHandler(c, std::move(handler)); });
        MidiInput midi(channels);
        WindowKeys keys;
        std::chrono::milliseconds now{0};
        int fired = 0;
        // The trigger must name the note that the loop sends, 60, or no action would fire.
        const auto note = MidiTrigger{MidiTriggerKind::note, 0, 60}.id();
        PedalListener listener(keys, {.enabled = [] { return true; },
                                      .bindings = [note] {
                                          return PedalBindings::defaults().withKey(PedalAction::forward, note);
                                      },
                                      .onAction = [&](PedalAction) { ++fired; },
                                      .now = [&] { return now += std::chrono::milliseconds(300); },
                                      .midi = &midi});
        bool connected = false;
        pumpUntil([&] { return bluez.ready(); });
        // The reply arrives while the context is pumped below, so the flag turns true there, and
        // only for a successful answer whose value is true.
        registry.invokeMethod(plugins::kBleMidiPluginChannel, {"connect", kPedal},
                              [&](engine::MethodResponse r) { connected = r.isSuccess() && r.value == true; });
        if (!pumpUntil([&] { return connected; })) {
            state.SkipWithError("the fake pedal did not connect");
        } else {
            for (auto _ : state) {
                // Waiting for the count to pass this snapshot keeps one notification in flight at
                // a time, so a pass measures one full trip and not a queue.
                const int before = fired;
                bluez.sendNote(kPedal, 60);
                if (!pumpUntil([&] { return fired > before; })) {
                    state.SkipWithError("an action was lost");
                    break;
                }
            }
        }
    }
    g_object_unref(fakeBus);
}
BENCHMARK(BM_NotificationToOnAction)->Unit(benchmark::kMicrosecond);

}  // namespace
