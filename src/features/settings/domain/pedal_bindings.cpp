/*
 * Holds one key list per pedal action and converts the set to and from stored JSON. The action's
 * numeric value indexes both the lists and the names, so the enum, the name table and the default
 * lists must keep the same order. Edits return a new object and leave the old one as it was.
 * Storage writes none for the default bindings, and reading none or unusable text gives the
 * defaults back.
 */
#include "features/settings/domain/pedal_bindings.hpp"

#include <algorithm>
#include <functional>

#include <nlohmann/json.hpp>

namespace bramet {

// These names are also the keys in the stored JSON. After a rename, an older entry is no longer
// found and that action reads as its default.
std::string_view pedalActionName(PedalAction action) {
    static constexpr std::array<std::string_view, 5> names{"forward", "back", "nextSong", "previousSong",
                                                           "toggleAutoscroll"};
    return names[static_cast<std::size_t>(action)];
}

const PedalBindings& PedalBindings::defaults() {
    using namespace pedal_keys;
    // Lists go by action index: forward, back, then three actions that start without keys.
    static const PedalBindings value(std::array<KeyList, 5>{
        KeyList{pageDown, arrowDown, arrowRight}, KeyList{pageUp, arrowUp, arrowLeft}, KeyList{}, KeyList{},
        KeyList{}});
    return value;
}

// Removes the key from every list before adding it, so it ends up under one action only. Giving
// pageUp to forward on the defaults leaves back with arrowUp and arrowLeft. A key the action
// already has moves to the end.
PedalBindings PedalBindings::withKey(PedalAction action, std::int64_t keyId) const {
    auto keys = _keys;
    for (auto& list : keys) std::erase(list, keyId);
    keys[static_cast<std::size_t>(action)].push_back(keyId);
    return PedalBindings(std::move(keys));
}

// Touches only the named action; a key that isn't in its list leaves the copy equal to the
// original.
PedalBindings PedalBindings::withoutKey(PedalAction action, std::int64_t keyId) const {
    auto keys = _keys;
    std::erase(keys[static_cast<std::size_t>(action)], keyId);
    return PedalBindings(std::move(keys));
}

// The first action in allPedalActions order wins. This matters for bindings read from storage,
// where the same key may sit in two lists.
std::optional<PedalAction> PedalBindings::actionForKey(std::int64_t keyId) const {
    for (auto action : allPedalActions) {
        const auto& list = keysFor(action);
        if (std::find(list.begin(), list.end(), keyId) != list.end()) return action;
    }
    return std::nullopt;
}

bool isSystemKey(std::int64_t keyId) {
    using namespace pedal_keys;
    return keyId == volumeUp || keyId == volumeDown || keyId == mute || keyId == power;
}

bool isReservedPedalKey(std::int64_t keyId) {
    using namespace pedal_keys;
    return keyId == escape || keyId == goBack || keyId == browserBack;
}

bool isModifierOrTab(std::int64_t keyId) {
    using namespace pedal_keys;
    // The size is written out, so it has to grow with each added key. A size larger than the
    // entries would pad with 0 and make key id 0 match.
    static constexpr std::array<std::int64_t, 12> keys{shiftLeft, shiftRight, controlLeft, controlRight,
                                                       altLeft,   altRight,   metaLeft,    metaRight,
                                                       capsLock,  numLock,    fn,          tab};
    return std::find(keys.begin(), keys.end(), keyId) != keys.end();
}

std::string PedalBindings::toString() const {
    std::string out = "PedalBindings(keys: {";
    for (std::size_t i = 0; i < _keys.size(); ++i) {
        if (i > 0) out += ", ";
        out += "PedalAction.";
        out += pedalActionName(allPedalActions[i]);
        out += ": [";
        for (std::size_t k = 0; k < _keys[i].size(); ++k) {
            if (k > 0) out += ", ";
            out += std::to_string(_keys[i][k]);
        }
        out += "]";
    }
    out += "})";
    return out;
}

// Key order within a list counts. Empty lists still move the hash: the first takes it from 0 to 7,
// a second to 7 * 31 + 7 = 224.
std::size_t hashValue(const PedalBindings& bindings) {
    std::size_t h = 0;
    for (auto action : allPedalActions) {
        for (auto key : bindings.keysFor(action)) h = h * 1000003u ^ std::hash<std::int64_t>{}(key);
        h = h * 31u + 7u;  // list boundary, so [1][2] and [1,2][] differ
    }
    return h;
}

std::optional<std::string> pedalBindingsToStorage(const PedalBindings& bindings) {
    if (bindings.isDefault()) return std::nullopt;
    nlohmann::ordered_json keys = nlohmann::ordered_json::object();
    for (auto action : allPedalActions) {
        // Empty lists are written too, since a missing entry would read back as that action's
        // default keys.
        keys[std::string(pedalActionName(action))] = bindings.keysFor(action);
    }
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    root["keys"] = std::move(keys);
    return root.dump();
}

PedalBindings pedalBindingsFromStorage(const std::optional<std::string>& stored) {
    if (!stored) return PedalBindings::defaults();
    // With exceptions off, malformed text yields a discarded value, which the next line turns into
    // the defaults.
    auto root = nlohmann::json::parse(*stored, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object()) return PedalBindings::defaults();
    auto keys = root.find("keys");
    if (keys == root.end() || !keys->is_object()) return PedalBindings::defaults();

    std::array<PedalBindings::KeyList, 5> lists;
    for (auto action : allPedalActions) {
        auto& list = lists[static_cast<std::size_t>(action)];
        auto entry = keys->find(std::string(pedalActionName(action)));
        // Falls back for this action alone; the others keep their stored keys.
        if (entry == keys->end() || !entry->is_array()) {
            list = PedalBindings::defaults().keysFor(action);
            continue;
        }
        // An empty array, or one whose elements are all dropped, leaves the action without keys
        // instead of restoring its defaults.
        for (const auto& element : *entry) {
            // Integers only: 2.5, strings and null are dropped; a 64-bit
            // unsigned beyond the signed range is no key id either.
            if (element.is_number_integer() && !(element.is_number_unsigned() &&
                                                 element.get<std::uint64_t>() > INT64_MAX)) {
                list.push_back(element.get<std::int64_t>());
            }
        }
    }
    return PedalBindings(std::move(lists));
}

}  // namespace bramet
