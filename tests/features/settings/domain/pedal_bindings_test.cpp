/*
 * Checks the pedal bindings, which hold an ordered key list for each action, together with their
 * stored text and the key groups. The storage tests go both ways: defaults become no text at all,
 * other bindings become JSON with all actions, and damaged text falls back action by action. The
 * remaining tests cover the copies made by adding or removing a key, the lookup from key to
 * action, and the functions that sort keys into groups. Key lists are given in the order forward,
 * back, nextSong, previousSong, toggleAutoscroll throughout.
 */
#include "features/settings/domain/pedal_bindings.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

using Keys = PedalBindings::KeyList;
using namespace pedal_keys;

TEST(PedalBindingsStorage, DefaultsAreStoredAsNoneAndReadBack) {
    EXPECT_EQ(pedalBindingsToStorage(PedalBindings::defaults()), std::nullopt);
    EXPECT_EQ(pedalBindingsFromStorage(std::nullopt), PedalBindings::defaults());
}

TEST(PedalBindingsStorage, ReorderedDefaultKeysAreStoredInFullWithAllActions) {
    // Holds the same keys as the defaults under the same actions, with only the order changed.
    // Order is part of the value, so this does not count as default and must be stored.
    PedalBindings reordered({Keys{arrowDown, pageDown, arrowRight}, Keys{pageUp, arrowUp, arrowLeft}, Keys{},
                             Keys{}, Keys{}});
    EXPECT_FALSE(reordered.isDefault());
    auto stored = pedalBindingsToStorage(reordered);
    ASSERT_TRUE(stored);
    // Each list keeps its order: arrowDown, pageDown, arrowRight come out as 4294968065,
    // 4294968071, 4294968067. These lie above 4294967296, so a 32-bit integer could not hold them.
    // Actions without keys are written as [] because a missing action would read back as its
    // default.
    EXPECT_EQ(*stored,
              R"({"keys":{"forward":[4294968065,4294968071,4294968067],"back":[4294968072,4294968068,4294968066],)"
              R"("nextSong":[],"previousSong":[],"toggleAutoscroll":[]}})");
    EXPECT_EQ(pedalBindingsFromStorage(stored), reordered);
}

TEST(PedalBindingsStorage, ReadingIsLenient) {
    // The default lists are spelled out here instead of taken from defaults(), so a change to the
    // defaults shows up in this test too.
    const Keys defaultBack{pageUp, arrowUp, arrowLeft};
    struct Case {
        const char* name;
        const char* text;
        Keys forward;
        Keys back;
    };
    const Keys defaultForward{pageDown, arrowDown, arrowRight};
    // Text that cannot be used as a whole gives the defaults for every action, while a fault
    // inside "keys" costs only the action concerned. An empty list is a real choice and stays
    // empty. In a mixed list only integers survive: [1,"a",2.5,null,1] gives 1, 1, so 2.5 is not
    // rounded and the repeated key is kept.
    const Case cases[] = {
        {"invalid json", "{keys", defaultForward, defaultBack},
        {"array", "[1,2]", defaultForward, defaultBack},
        {"string", "\"x\"", defaultForward, defaultBack},
        {"no keys member", R"({"other":{}})", defaultForward, defaultBack},
        {"keys not an object", R"({"keys":[1]})", defaultForward, defaultBack},
        {"empty keys object", R"({"keys":{}})", defaultForward, defaultBack},
        {"only forward empty", R"({"keys":{"forward":[]}})", Keys{}, defaultBack},
        {"mixed back elements", R"({"keys":{"back":[1,"a",2.5,null,1]}})", defaultForward, Keys{1, 1}},
        {"back not a list", R"({"keys":{"back":5,"nextSong":[7]}})", defaultForward, defaultBack},
    };
    for (const auto& c : cases) {
        auto read = pedalBindingsFromStorage(std::string(c.text));
        EXPECT_EQ(read.keysFor(PedalAction::forward), c.forward) << c.name;
        EXPECT_EQ(read.keysFor(PedalAction::back), c.back) << c.name;
    }
    // The same text as in the last case: back is no list and falls back, yet nextSong beside it is
    // still read as 7.
    EXPECT_EQ(pedalBindingsFromStorage(std::string(R"({"keys":{"back":5,"nextSong":[7]}})"))
                  .keysFor(PedalAction::nextSong),
              Keys{7});
}

TEST(PedalBindings, EqualityHashAndText) {
    // a and b hold the same key under different actions, so equality and hash must take account of
    // the action as well as the keys.
    PedalBindings a({Keys{1}, Keys{}, Keys{}, Keys{}, Keys{}});
    PedalBindings b({Keys{}, Keys{1}, Keys{}, Keys{}, Keys{}});
    EXPECT_NE(a, b);
    EXPECT_NE(hashValue(a), hashValue(b));
    EXPECT_EQ(hashValue(PedalBindings::defaults()), hashValue(pedalBindingsFromStorage(std::nullopt)));
    EXPECT_EQ(a.toString(),
              "PedalBindings(keys: {PedalAction.forward: [1], PedalAction.back: [], PedalAction.nextSong: [], "
              "PedalAction.previousSong: [], PedalAction.toggleAutoscroll: []})");
}

TEST(PedalBindings, CopiesMoveAndRemoveKeys) {
    const auto& d = PedalBindings::defaults();
    struct Case {
        const char* name;
        PedalBindings result;
        Keys forward;
        Keys back;
        Keys nextSong;
    };
    // withKey first takes the key out of every list and then appends it to the chosen one, so a
    // key ends up with one action. Giving pageDown to forward, which already has it first, turns
    // pageDown, arrowDown, arrowRight into arrowDown, arrowRight, pageDown. withoutKey leaves the
    // order of the other keys alone.
    const Case cases[] = {
        {"page down to next song leaves forward", d.withKey(PedalAction::nextSong, pageDown),
         Keys{arrowDown, arrowRight}, Keys{pageUp, arrowUp, arrowLeft}, Keys{pageDown}},
        {"page down to forward moves to the end", d.withKey(PedalAction::forward, pageDown),
         Keys{arrowDown, arrowRight, pageDown}, Keys{pageUp, arrowUp, arrowLeft}, Keys{}},
        {"up arrow to forward leaves back", d.withKey(PedalAction::forward, arrowUp),
         Keys{pageDown, arrowDown, arrowRight, arrowUp}, Keys{pageUp, arrowLeft}, Keys{}},
        {"page down from back changes nothing", d.withoutKey(PedalAction::back, pageDown),
         Keys{pageDown, arrowDown, arrowRight}, Keys{pageUp, arrowUp, arrowLeft}, Keys{}},
        {"page down from forward", d.withoutKey(PedalAction::forward, pageDown), Keys{arrowDown, arrowRight},
         Keys{pageUp, arrowUp, arrowLeft}, Keys{}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.keysFor(PedalAction::forward), c.forward) << c.name;
        EXPECT_EQ(c.result.keysFor(PedalAction::back), c.back) << c.name;
        EXPECT_EQ(c.result.keysFor(PedalAction::nextSong), c.nextSong) << c.name;
    }
    // Removing a key the action does not have must not turn the defaults into custom bindings,
    // which would then be stored in full.
    EXPECT_TRUE(d.withoutKey(PedalAction::back, pageDown).isDefault());
    // withoutKey touches one action only: a key in two lists (hand-made text) stays in the other.
    PedalBindings twice({Keys{7}, Keys{7}, Keys{}, Keys{}, Keys{}});
    EXPECT_EQ(twice.withoutKey(PedalAction::forward, 7).keysFor(PedalAction::back), Keys{7});
    // In contrast, withKey clears 7 from both forward and back before adding it to nextSong.
    EXPECT_EQ(twice.withKey(PedalAction::nextSong, 7),
              PedalBindings({Keys{}, Keys{}, Keys{7}, Keys{}, Keys{}}));
}

TEST(PedalBindings, ActionForKeyAndTheKeyLists) {
    const auto& d = PedalBindings::defaults();
    EXPECT_EQ(d.actionForKey(pageDown), PedalAction::forward);
    EXPECT_EQ(d.actionForKey(arrowLeft), PedalAction::back);
    EXPECT_EQ(d.actionForKey(space), std::nullopt) << "the listener's fallback is no binding";
    // Key 7 sits under back and previousSong, a state withKey would not produce but a constructor
    // call or stored text can.
    PedalBindings twice({Keys{}, Keys{7}, Keys{}, Keys{7}, Keys{}});
    EXPECT_EQ(twice.actionForKey(7), PedalAction::back) << "the earlier action wins";

    struct Case {
        std::int64_t key;
        bool system;
        bool reserved;
        bool modifierOrTab;
    };
    // No key here belongs to more than one group. The last entries, from pageDown on, belong to
    // none, so the three functions must all answer false for them.
    const Case cases[] = {
        {volumeUp, true, false, false},  {volumeDown, true, false, false}, {mute, true, false, false},
        {power, true, false, false},     {escape, false, true, false},     {goBack, false, true, false},
        {browserBack, false, true, false}, {tab, false, false, true},      {shiftLeft, false, false, true},
        {controlRight, false, false, true}, {metaLeft, false, false, true}, {capsLock, false, false, true},
        {fn, false, false, true},        {pageDown, false, false, false},  {space, false, false, false},
        {enter, false, false, false},    {0x62, false, false, false},
    };
    for (const auto& c : cases) {
        // std::hex makes a failure print the key in hexadecimal, the form used for 0x62 above.
        EXPECT_EQ(isSystemKey(c.key), c.system) << std::hex << c.key;
        EXPECT_EQ(isReservedPedalKey(c.key), c.reserved) << std::hex << c.key;
        EXPECT_EQ(isModifierOrTab(c.key), c.modifierOrTab) << std::hex << c.key;
    }
}

}  // namespace
}  // namespace bramet
