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
inline constexpr std::int64_t space = 0x20;
inline constexpr std::int64_t enter = 0x10000000d;
inline constexpr std::int64_t tab = 0x100000009;
inline constexpr std::int64_t volumeUp = 0x100000a10;
inline constexpr std::int64_t volumeDown = 0x100000a0f;
inline constexpr std::int64_t mute = 0x100000a11;
inline constexpr std::int64_t power = 0x100000606;
inline constexpr std::int64_t escape = 0x10000001b;
inline constexpr std::int64_t goBack = 0x100001005;
inline constexpr std::int64_t browserBack = 0x100000c01;
inline constexpr std::int64_t mediaPlayPause = 0x100000a05;
inline constexpr std::int64_t mediaTrackNext = 0x100000a08;
inline constexpr std::int64_t mediaTrackPrevious = 0x100000a09;
inline constexpr std::int64_t shiftLeft = 0x200000102;
inline constexpr std::int64_t shiftRight = 0x200000103;
inline constexpr std::int64_t controlLeft = 0x200000100;
inline constexpr std::int64_t controlRight = 0x200000101;
inline constexpr std::int64_t altLeft = 0x200000104;
inline constexpr std::int64_t altRight = 0x200000105;
inline constexpr std::int64_t metaLeft = 0x200000106;
inline constexpr std::int64_t metaRight = 0x200000107;
inline constexpr std::int64_t capsLock = 0x100000104;
inline constexpr std::int64_t numLock = 0x10000010a;
inline constexpr std::int64_t fn = 0x100000106;
}  // namespace pedal_keys

// Volume, mute and power: keys of the device, never pedals.
bool isSystemKey(std::int64_t keyId);
// Escape, Go Back and Browser Back: kept for navigation, never bound.
bool isReservedPedalKey(std::int64_t keyId);
// The modifiers and Tab: a pedal never sends them alone, and keyboard users
// need them to move, so no pedal screen takes them.
bool isModifierOrTab(std::int64_t keyId);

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

    // The key becomes the last key of `action` and leaves every other action.
    PedalBindings withKey(PedalAction action, std::int64_t keyId) const;
    // `action` without the key; the other actions untouched.
    PedalBindings withoutKey(PedalAction action, std::int64_t keyId) const;
    // The first action, in enumeration order, that holds the key.
    std::optional<PedalAction> actionForKey(std::int64_t keyId) const;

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
