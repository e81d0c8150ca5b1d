/*
 * Checks how pedal bindings, one ordered key list per action, are stored and read back. Default
 * bindings are stored as no value at all, and no value reads as the defaults; other bindings
 * become a JSON object that lists every action. Reading never fails as a whole: each action falls
 * back to its own default when its entry is missing or is no list. Equality and hash follow both
 * the action a key belongs to and the order of the keys.
 */
#include "features/pedals/domain/pedal_bindings.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

using Keys = PedalBindings::KeyList;
using namespace pedal_keys;

// Storing nothing for the defaults means a user who never changed them has no saved copy of the
// key lists.
TEST(PedalBindingsStorage, DefaultsAreStoredAsNoneAndReadBack) {
    EXPECT_EQ(pedalBindingsToStorage(PedalBindings::defaults()), std::nullopt);
    EXPECT_EQ(pedalBindingsFromStorage(std::nullopt), PedalBindings::defaults());
}

// The same keys in another order are not the default, so order takes part in equality and must
// survive storage.
TEST(PedalBindingsStorage, ReorderedDefaultKeysAreStoredInFullWithAllActions) {
    // The constructor takes the lists in the order forward, back, nextSong, previousSong,
    // toggleAutoscroll, as the stored text below shows.
    PedalBindings reordered({Keys{arrowDown, pageDown, arrowRight}, Keys{pageUp, arrowUp, arrowLeft}, Keys{},
                             Keys{}, Keys{}});
    EXPECT_FALSE(reordered.isDefault());
    auto stored = pedalBindingsToStorage(reordered);
    ASSERT_TRUE(stored);
    // Key ids lie above 32 bits: 4294968065 is 0x100000301. Empty lists are written out, since a
    // missing action would read back as its default.
    EXPECT_EQ(*stored,
              R"({"keys":{"forward":[4294968065,4294968071,4294968067],"back":[4294968072,4294968068,4294968066],)"
              R"("nextSong":[],"previousSong":[],"toggleAutoscroll":[]}})");
    EXPECT_EQ(pedalBindingsFromStorage(stored), reordered);
}

TEST(PedalBindingsStorage, ReadingIsLenient) {
    const Keys defaultBack{pageUp, arrowUp, arrowLeft};
    struct Case {
        const char* name;
        const char* text;
        Keys forward;
        Keys back;
    };
    const Keys defaultForward{pageDown, arrowDown, arrowRight};
    // An empty list that is present is kept and leaves the action without keys, unlike a missing
    // one. In a list only the integers stay, duplicates included: [1,"a",2.5,null,1] gives {1, 1}.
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
    // The bad "back" entry costs only its own action; nextSong beside it is still read.
    EXPECT_EQ(pedalBindingsFromStorage(std::string(R"({"keys":{"back":5,"nextSong":[7]}})"))
                  .keysFor(PedalAction::nextSong),
              Keys{7});
}

// Key 1 sits under forward in one and under back in the other, so a hash over the keys alone,
// without their action, would fail here.
TEST(PedalBindings, EqualityHashAndText) {
    PedalBindings a({Keys{1}, Keys{}, Keys{}, Keys{}, Keys{}});
    PedalBindings b({Keys{}, Keys{1}, Keys{}, Keys{}, Keys{}});
    EXPECT_NE(a, b);
    EXPECT_NE(hashValue(a), hashValue(b));
    EXPECT_EQ(hashValue(PedalBindings::defaults()), hashValue(pedalBindingsFromStorage(std::nullopt)));
    EXPECT_EQ(a.toString(),
              "PedalBindings(keys: {PedalAction.forward: [1], PedalAction.back: [], PedalAction.nextSong: [], "
              "PedalAction.previousSong: [], PedalAction.toggleAutoscroll: []})");
}

}  // namespace
}  // namespace bramet
