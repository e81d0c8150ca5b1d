// MIDI from a controller arrives in bursts; parsing a 4 KiB buffer must stay
// far below a frame (target: under 20 µs). And one "onMidi" call, from the
// platform's bytes to the pedal listener's action, must cost the main thread
// well under 1 ms.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/platform/platform_channels.hpp"
#include "core/router/keys.hpp"
#include "features/pedals/domain/midi_trigger.hpp"
#include "features/pedals/presentation/pedal_listener.hpp"
#include "features/pedals/presentation/providers/midi_input.hpp"

namespace {

using namespace bramet;

// Notes with running status, controller moves and clock bytes mixed in.
std::vector<std::uint8_t> burst(std::size_t size) {
    std::vector<std::uint8_t> out;
    int i = 0;
    while (out.size() + 8 <= size) {
        out.insert(out.end(), {0x90, static_cast<std::uint8_t>(i % 128), 100, 0xF8,
                               static_cast<std::uint8_t>((i + 1) % 128), 0, 0xB0, 64});
        out.push_back(i % 2 ? 127 : 0);
        ++i;
    }
    out.resize(size, 0xF8);
    return out;
}

void BM_ParseMidiPresses4KiB(benchmark::State& state) {
    const auto bytes = burst(4096);
    for (auto _ : state) benchmark::DoNotOptimize(parseMidiPresses(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_ParseMidiPresses4KiB);

void BM_OnMidiToOnAction(benchmark::State& state) {
    PlatformChannels channels;
    MidiInput midi(channels);
    WindowKeys keys;
    std::chrono::milliseconds now{0};
    int fired = 0;
    const auto note = MidiTrigger{MidiTriggerKind::note, 0, 60}.id();
    PedalListener listener(keys, {.enabled = [] { return true; },
                                  .bindings = [note] { return PedalBindings::defaults().withKey(PedalAction::forward, note); },
                                  .onAction = [&](PedalAction) { ++fired; },
                                  .now = [&] { return now += std::chrono::milliseconds(300); },
                                  .midi = &midi});
    const engine::MethodCall call{"onMidi", {{"data", {0x90, 60, 100}}, {"device", "FS-1"}}};
    for (auto _ : state) channels.deliverIncoming(kMidiChannel, call);
    if (fired != static_cast<int>(state.iterations())) state.SkipWithError("an action was lost");
}
BENCHMARK(BM_OnMidiToOnAction);

}  // namespace
