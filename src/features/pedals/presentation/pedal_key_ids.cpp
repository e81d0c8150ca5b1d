/*
 * Translates GDK key values into the key ids that bindings store. Named keys go through a switch,
 * function keys through arithmetic, and the rest through their Unicode character; a key with none
 * of these gives nullopt. Keypad variants and other doubles share one id, so a binding made with
 * one works with the other.
 */
#include "features/pedals/presentation/pedal_key_ids.hpp"

#include <gdk/gdkkeysyms.h>

#include "features/settings/domain/pedal_bindings.hpp"

namespace bramet {

namespace {
// Has to stay equal to the base in keyboard_keys.cpp, which looks up labels by the same sums.
constexpr std::int64_t kSpecial = 0x100000000;
}  // namespace

std::optional<std::int64_t> pedalKeyIdOf(guint keyval) {
    using namespace pedal_keys;
    switch (keyval) {
        case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return pageDown;
        case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return pageUp;
        case GDK_KEY_Down: case GDK_KEY_KP_Down: return arrowDown;
        case GDK_KEY_Up: case GDK_KEY_KP_Up: return arrowUp;
        case GDK_KEY_Left: case GDK_KEY_KP_Left: return arrowLeft;
        case GDK_KEY_Right: case GDK_KEY_KP_Right: return arrowRight;
        case GDK_KEY_End: case GDK_KEY_KP_End: return kSpecial + 0x305;
        case GDK_KEY_Home: case GDK_KEY_KP_Home: return kSpecial + 0x306;
        case GDK_KEY_Insert: case GDK_KEY_KP_Insert: return kSpecial + 0x407;
        case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return kSpecial + 0x7f;
        case GDK_KEY_Return: case GDK_KEY_KP_Enter: case GDK_KEY_ISO_Enter: return enter;
        case GDK_KEY_BackSpace: return kSpecial + 0x08;
        // Shift+Tab arrives as ISO_Left_Tab, so it needs its own case to count as Tab.
        case GDK_KEY_Tab: case GDK_KEY_KP_Tab: case GDK_KEY_ISO_Left_Tab: return tab;
        case GDK_KEY_Escape: return escape;
        case GDK_KEY_space: case GDK_KEY_KP_Space: return space;
        case GDK_KEY_AudioPlay: case GDK_KEY_AudioPause: return mediaPlayPause;
        case GDK_KEY_AudioNext: return mediaTrackNext;
        case GDK_KEY_AudioPrev: return mediaTrackPrevious;
        case GDK_KEY_AudioRaiseVolume: return volumeUp;
        case GDK_KEY_AudioLowerVolume: return volumeDown;
        case GDK_KEY_AudioMute: return mute;
        case GDK_KEY_PowerOff: return power;
        case GDK_KEY_Back: return browserBack;
        case GDK_KEY_Shift_L: return shiftLeft;
        case GDK_KEY_Shift_R: return shiftRight;
        case GDK_KEY_Control_L: return controlLeft;
        case GDK_KEY_Control_R: return controlRight;
        case GDK_KEY_Alt_L: return altLeft;
        // AltGr arrives as ISO_Level3_Shift on many layouts.
        case GDK_KEY_Alt_R: case GDK_KEY_ISO_Level3_Shift: return altRight;
        case GDK_KEY_Meta_L: case GDK_KEY_Super_L: return metaLeft;
        case GDK_KEY_Meta_R: case GDK_KEY_Super_R: return metaRight;
        case GDK_KEY_Caps_Lock: return capsLock;
        case GDK_KEY_Num_Lock: return numLock;
        case GDK_KEY_Menu: return kSpecial + 0x402;
        case GDK_KEY_Scroll_Lock: return kSpecial + 0x10c;
        default: break;
    }
    // F1 to F24 have consecutive key values: F5 is 4 past F1, giving 0x100000805.
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return kSpecial + 0x801 + (keyval - GDK_KEY_F1);
    // Printable keys are their lower-case character.
    const guint32 unicode = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval));
    // A key without a character converts to 0 and fails the first test, as control characters do.
    // Shift+B is lowered to b first and gives 0x62, so Shift and Caps Lock do not change the id.
    if (unicode > 0x20 && unicode != 0x7f) return static_cast<std::int64_t>(unicode);
    return std::nullopt;
}

// Shift is left out on purpose of the test's meaning: a shifted key is still a plain press, while
// Control, Alt or Super makes it a shortcut. Lock states such as Num Lock do not count either.
bool isShortcutChord(guint state) { return (state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) != 0; }

}  // namespace bramet
