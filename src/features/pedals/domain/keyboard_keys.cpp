/*
 * Turns a key id into display text in three steps: a table of named keys, then the function key
 * range, then the id read as a Unicode code point and encoded as UTF-8. The first match wins, and
 * an id that fits nowhere gives an empty string. The ids have to agree with those pedalKeyIdOf
 * makes, or a pressed key is shown under a wrong name or none.
 */
#include "features/pedals/domain/keyboard_keys.hpp"

#include <array>
#include <utility>

#include "features/settings/domain/pedal_bindings.hpp"

namespace bramet {

namespace {

constexpr std::int64_t kSpecial = 0x100000000;

// Gives one to four bytes by the size of cp. Surrogates and values above 0x10FFFF are not checked
// here, so the caller rules them out. 0xE9 becomes 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
std::string utf8(std::uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

}  // namespace

std::string keyboardKeyLabel(std::int64_t keyId) {
    using namespace pedal_keys;
    // The size has to equal the number of rows: a larger one leaves pairs of id 0 and a null
    // label, and a lookup of 0 would build a string from null.
    static const std::array<std::pair<std::int64_t, const char*>, 37> named{{
        {pageDown, "Page Down"}, {pageUp, "Page Up"}, {arrowDown, "Arrow Down"}, {arrowUp, "Arrow Up"},
        {arrowLeft, "Arrow Left"}, {arrowRight, "Arrow Right"}, {enter, "Enter"}, {tab, "Tab"},
        {escape, "Escape"}, {kSpecial + 0x08, "Backspace"}, {kSpecial + 0x7f, "Delete"},
        {kSpecial + 0x407, "Insert"}, {kSpecial + 0x305, "End"}, {kSpecial + 0x306, "Home"},
        {volumeUp, "Audio Volume Up"}, {volumeDown, "Audio Volume Down"}, {mute, "Audio Volume Mute"},
        {power, "Power"}, {goBack, "Go Back"}, {browserBack, "Browser Back"},
        {mediaPlayPause, "Media Play Pause"}, {mediaTrackNext, "Media Track Next"},
        {mediaTrackPrevious, "Media Track Previous"}, {shiftLeft, "Shift Left"}, {shiftRight, "Shift Right"},
        {controlLeft, "Control Left"}, {controlRight, "Control Right"}, {altLeft, "Alt Left"},
        {altRight, "Alt Right"}, {metaLeft, "Meta Left"}, {metaRight, "Meta Right"}, {capsLock, "Caps Lock"},
        {numLock, "Num Lock"}, {fn, "Fn"}, {kSpecial + 0x402, "Context Menu"}, {kSpecial + 0x10a, "Num Lock"},
        {kSpecial + 0x10c, "Scroll Lock"},
    }};
    for (const auto& [id, label] : named) {
        if (id == keyId) return label;
    }
    // 0x100000805 leaves 5, so "F5"; the bounds admit F1 to F24.
    if (keyId >= kSpecial + 0x801 && keyId <= kSpecial + 0x818) return "F" + std::to_string(keyId - kSpecial - 0x800);
    // Printable keys are their character; the Unicode plane ends at 0x10FFFF.
    if (keyId >= 0x20 && keyId <= 0x10FFFF && keyId != 0x7f && !(keyId >= 0xD800 && keyId <= 0xDFFF)) {
        return utf8(static_cast<std::uint32_t>(keyId));
    }
    return {};
}

}  // namespace bramet
