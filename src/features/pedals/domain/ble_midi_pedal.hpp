#pragma once

// Bluetooth MIDI pedals the user paired through the app: the pedal (its
// radio address and name), its connection status, the state holder's value,
// and the stored form of the remembered list. Immutable values; any thread.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace bramet {

// Identified by its address alone: a pedal renamed by its maker is the same pedal.
struct BleMidiPedal {
    std::string address;  // never empty
    std::string name;     // may be empty; from the radio, so shown as plain text only

    // None unless `value` is a map with a non-empty text "address"; an absent
    // (or non-text) "name" gives an empty name.
    static std::optional<BleMidiPedal> fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    friend bool operator==(const BleMidiPedal& a, const BleMidiPedal& b) { return a.address == b.address; }
};

enum class BleMidiStatus { connecting, connected, disconnected };
// "BleMidiStatus.connected"
std::string toString(BleMidiStatus status);

struct BleMidiPedalState {
    BleMidiPedal pedal;
    BleMidiStatus status = BleMidiStatus::disconnected;

    friend bool operator==(const BleMidiPedalState& a, const BleMidiPedalState& b) {
        return a.pedal.address == b.pedal.address && a.pedal.name == b.pedal.name && a.status == b.status;
    }
};

struct BleMidiPedals {
    bool supported = false;
    std::vector<BleMidiPedalState> pedals;  // in the order they were added

    friend bool operator==(const BleMidiPedals&, const BleMidiPedals&) = default;
};

enum class BleMidiAddResult { connected, unreachable, cancelled };
// "BleMidiAddResult.unreachable"
std::string toString(BleMidiAddResult result);

// The preference "pedal_ble_midi_devices": a compact JSON array of
// {"address", "name"} in list order. Reading is total: text that is no
// JSON array gives no pedals, and entries without an address are dropped.
std::vector<BleMidiPedal> bleMidiPedalsFromStorage(std::string_view text);
std::string bleMidiPedalsToStorage(const std::vector<BleMidiPedal>& pedals);

}  // namespace bramet

template <>
struct std::hash<bramet::BleMidiPedal> {
    std::size_t operator()(const bramet::BleMidiPedal& pedal) const noexcept {
        return std::hash<std::string>{}(pedal.address);
    }
};
