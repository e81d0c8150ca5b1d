#pragma once

// MIDI pedals: the smallest thing that can be bound (a note, a controller or
// a program on one channel), packed into the key id space the bindings
// share with keyboard keys, and the parser from raw MIDI bytes to triggers.
// Immutable values; any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "features/pedals/domain/key_device.hpp"

namespace bramet {

// The order is part of the key id.
enum class MidiTriggerKind { note, controlChange, programChange };

struct MidiTrigger {
    MidiTriggerKind kind = MidiTriggerKind::note;
    int channel = 0;  // 0-15, as sent (0 is the channel people call 1)
    int number = 0;   // 0-127

    // 0x7F << 32 | kind << 16 | channel << 8 | number.
    std::int64_t id() const;
    // None unless bits 32-39 are 0x7F and the kind is known; other bits are ignored.
    static std::optional<MidiTrigger> fromId(std::int64_t keyId);
    // "MidiTrigger(MidiTriggerKind.note, ch 1, 60)"
    std::string toString() const;

    friend bool operator==(const MidiTrigger&, const MidiTrigger&) = default;
};

// One trigger as it arrived, with the sending device's name (empty: unknown).
struct MidiPress {
    MidiTrigger trigger;
    std::string device;

    KeyDevice keyDevice() const { return {"midi:" + device, device}; }
};

// The triggers in a buffer of raw MIDI bytes, in order: note on with a
// velocity, control change of 64 or more, program change. Total over any
// buffer (the bytes come from outside): stray data bytes are skipped, and an
// incomplete message ends the parse with what was found before it.
std::vector<MidiTrigger> parseMidiPresses(std::span<const std::uint8_t> bytes);

}  // namespace bramet
