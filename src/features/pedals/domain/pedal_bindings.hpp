#pragma once

// Which key ids trigger which pedal action, and the text form stored in the
// app settings row. Immutable value; any thread.
//
// Key ids are 64-bit: keyboard keys use the toolkit-neutral logical ids
// (Page Down 0x100000307, ...), MIDI triggers carry 0x7F in bits 32-39.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramet {

enum class PedalAction { forward, back, nextSong, previousSong, toggleAutoscroll };

inline constexpr std::array<PedalAction, 5> allPedalActions{
    PedalAction::forward, PedalAction::back, PedalAction::nextSong, PedalAction::previousSong,
    PedalAction::toggleAutoscroll};

// The member name; also the key of the stored JSON object.
std::string_view pedalActionName(PedalAction action);

namespace pedal_keys {
inline constexpr std::int64_t pageDown = 0x100000307;
inline constexpr std::int64_t arrowDown = 0x100000301;
inline constexpr std::int64_t arrowRight = 0x100000303;
inline constexpr std::int64_t pageUp = 0x100000308;
inline constexpr std::int64_t arrowUp = 0x100000304;
inline constexpr std::int64_t arrowLeft = 0x100000302;
}  // namespace pedal_keys

class PedalBindings {
public:
    using KeyList = std::vector<std::int64_t>;

    // No keys for any action.
    PedalBindings() = default;
    // Lists in action order.
    explicit PedalBindings(std::array<KeyList, 5> keys) : _keys(std::move(keys)) {}

    // Page Down/Arrow Down/Arrow Right turn forward, the Up/Left keys back.
    static const PedalBindings& defaults();

    const KeyList& keysFor(PedalAction action) const { return _keys[static_cast<std::size_t>(action)]; }
    bool isDefault() const { return *this == defaults(); }

    // "PedalBindings(keys: {forward: [..], back: [..], ...})"
    std::string toString() const;

    friend bool operator==(const PedalBindings&, const PedalBindings&) = default;

private:
    std::array<KeyList, 5> _keys{};
};

std::size_t hashValue(const PedalBindings& bindings);

// None for the defaults (the column is then NULL); else compact JSON
// {"keys":{"forward":[..],...}} listing all five actions in order.
std::optional<std::string> pedalBindingsToStorage(const PedalBindings& bindings);

// Never fails: none, invalid JSON or a wrong shape give the defaults, an
// action whose entry is no array gets its default keys, non-integers drop.
PedalBindings pedalBindingsFromStorage(const std::optional<std::string>& stored);

}  // namespace bramet
