// Settings rows and backups carry these ids: a key must keep its id.

#include "features/pedals/presentation/pedal_key_ids.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

namespace bramet {
namespace {

// Several keyvals may share one id, so a binding works from either key: Page Down and its keypad
// twin, Return and keypad Enter, Tab and ISO_Left_Tab, Super_L and Meta_L. Left and right
// modifiers stay apart. Keys that type a character use its code, with letters in lower case:
// GDK_KEY_B, which is 0x42, gives 0x62, the id of an unshifted b. Changing a row's id would orphan
// the bindings already stored under it.
TEST(PedalKeyIds, FrozenTable) {
    const struct {
        guint keyval;
        std::int64_t id;
    } table[] = {
        {GDK_KEY_Page_Down, 0x100000307}, {GDK_KEY_KP_Page_Down, 0x100000307}, {GDK_KEY_Page_Up, 0x100000308},
        {GDK_KEY_Down, 0x100000301},      {GDK_KEY_Up, 0x100000304},          {GDK_KEY_Left, 0x100000302},
        {GDK_KEY_Right, 0x100000303},     {GDK_KEY_KP_Right, 0x100000303},    {GDK_KEY_End, 0x100000305},
        {GDK_KEY_Home, 0x100000306},      {GDK_KEY_Insert, 0x100000407},      {GDK_KEY_Delete, 0x10000007f},
        {GDK_KEY_Return, 0x10000000d},    {GDK_KEY_KP_Enter, 0x10000000d},    {GDK_KEY_BackSpace, 0x100000008},
        {GDK_KEY_Tab, 0x100000009},       {GDK_KEY_ISO_Left_Tab, 0x100000009}, {GDK_KEY_Escape, 0x10000001b},
        {GDK_KEY_space, 0x20},            {GDK_KEY_AudioPlay, 0x100000a05},   {GDK_KEY_AudioNext, 0x100000a08},
        {GDK_KEY_AudioPrev, 0x100000a09}, {GDK_KEY_AudioRaiseVolume, 0x100000a10},
        {GDK_KEY_AudioLowerVolume, 0x100000a0f}, {GDK_KEY_AudioMute, 0x100000a11},
        {GDK_KEY_PowerOff, 0x100000606},  {GDK_KEY_Back, 0x100000c01},        {GDK_KEY_Shift_L, 0x200000102},
        {GDK_KEY_Shift_R, 0x200000103},   {GDK_KEY_Control_L, 0x200000100},   {GDK_KEY_Control_R, 0x200000101},
        {GDK_KEY_Alt_L, 0x200000104},     {GDK_KEY_Alt_R, 0x200000105},       {GDK_KEY_Meta_L, 0x200000106},
        {GDK_KEY_Super_L, 0x200000106},   {GDK_KEY_Meta_R, 0x200000107},      {GDK_KEY_Caps_Lock, 0x100000104},
        {GDK_KEY_Num_Lock, 0x10000010a},  {GDK_KEY_F1, 0x100000801},          {GDK_KEY_F12, 0x10000080c},
        {GDK_KEY_a, 0x61},                {GDK_KEY_B, 0x62},                  {GDK_KEY_1, 0x31},
        {GDK_KEY_egrave, 0xe8},           {GDK_KEY_period, 0x2e},
    };
    for (const auto& row : table) {
        EXPECT_EQ(pedalKeyIdOf(row.keyval), row.id) << gdk_keyval_name(row.keyval);
    }
    // A keyval that stands for no key gives no id at all, rather than a 0 that could be stored as
    // a binding.
    EXPECT_EQ(pedalKeyIdOf(GDK_KEY_VoidSymbol), std::nullopt);
}

// Each mask is tried alone, and one is enough to make a chord. Shift doesn't count, so a shifted
// letter can still act as a pedal key.
TEST(PedalKeyIds, ChordsWithCtrlAltOrSuperAreShortcuts) {
    EXPECT_TRUE(isShortcutChord(GDK_CONTROL_MASK));
    EXPECT_TRUE(isShortcutChord(GDK_MOD1_MASK));
    EXPECT_TRUE(isShortcutChord(GDK_SUPER_MASK));
    EXPECT_FALSE(isShortcutChord(GDK_SHIFT_MASK));
    EXPECT_FALSE(isShortcutChord(0));
}

}  // namespace
}  // namespace bramet
