/*
 * Converts pedals to and from JSON, one at a time or as the stored list, and names the status and
 * result values. Reading drops what it cannot use instead of throwing, entry by entry through
 * fromJson().
 */
#include "features/pedals/domain/ble_midi_pedal.hpp"

#include <nlohmann/json.hpp>

namespace bramet {

std::optional<BleMidiPedal> BleMidiPedal::fromJson(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    auto address = value.find("address");
    // The type is tested before get_ref, which throws on a mismatch: an address of 5 gives no
    // pedal.
    if (address == value.end() || !address->is_string() || address->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    BleMidiPedal pedal{address->get<std::string>(), {}};
    // The store only writes text names; anything else reads as no name.
    if (auto name = value.find("name"); name != value.end() && name->is_string()) pedal.name = name->get<std::string>();
    return pedal;
}

// Each inner pair starts with a string, so the library builds an object rather than an array.
nlohmann::json BleMidiPedal::toJson() const { return {{"address", address}, {"name", name}}; }

std::string toString(BleMidiStatus status) {
    switch (status) {
        case BleMidiStatus::connecting: return "BleMidiStatus.connecting";
        case BleMidiStatus::connected: return "BleMidiStatus.connected";
        case BleMidiStatus::disconnected: return "BleMidiStatus.disconnected";
    }
    // Reached only by a value outside the enumerators.
    return "BleMidiStatus.disconnected";
}

std::string toString(BleMidiAddResult result) {
    switch (result) {
        case BleMidiAddResult::connected: return "BleMidiAddResult.connected";
        case BleMidiAddResult::unreachable: return "BleMidiAddResult.unreachable";
        case BleMidiAddResult::cancelled: return "BleMidiAddResult.cancelled";
    }
    return "BleMidiAddResult.cancelled";
}

std::vector<BleMidiPedal> bleMidiPedalsFromStorage(std::string_view text) {
    // With exceptions off, bad text gives a discarded value, which is no array and so ends as an
    // empty list.
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    std::vector<BleMidiPedal> pedals;
    if (!value.is_array()) return pedals;
    for (const auto& entry : value) {
        if (auto pedal = BleMidiPedal::fromJson(entry)) pedals.push_back(std::move(*pedal));
    }
    return pedals;
}

std::string bleMidiPedalsToStorage(const std::vector<BleMidiPedal>& pedals) {
    // The ordered type keeps "address" before "name", as in [{"address":"A","name":"B"}].
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& pedal : pedals) list.push_back({{"address", pedal.address}, {"name", pedal.name}});
    // A name that is no valid UTF-8 must not make the whole list unsavable.
    return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace bramet
