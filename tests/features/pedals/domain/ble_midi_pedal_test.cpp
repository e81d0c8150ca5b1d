// Remembered Bluetooth MIDI pedals: identity by address, and the stored list
// read back whatever the preference holds.

#include "features/pedals/domain/ble_midi_pedal.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unordered_set>

namespace bramet {
namespace {

// Equality, hash and set membership all depend on the address alone, so a renamed pedal is still
// the same pedal.
TEST(BleMidiPedal, EqualByAddressWhateverTheName) {
    const BleMidiPedal a{"AA:BB", "FS-1"};
    const BleMidiPedal renamed{"AA:BB", "Stomp"};
    EXPECT_EQ(a, renamed);
    EXPECT_NE(a, (BleMidiPedal{"CC:DD", "FS-1"}));
    // The set ends with one element only if the hash ignores the name as well as operator==; a
    // hash that mixed in the name could keep both entries.
    std::unordered_set<BleMidiPedal> set{a, renamed};
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(toString(BleMidiStatus::connecting), "BleMidiStatus.connecting");
    EXPECT_EQ(toString(BleMidiAddResult::unreachable), "BleMidiAddResult.unreachable");
}

// An entry counts only if its address is non-empty text; a missing or non-text name becomes the
// empty string. Anything that is not an array of such objects, broken JSON included, reads as an
// empty list without throwing.
TEST(BleMidiPedal, StoredListReadsOnlyWhatIsAPedal) {
    struct Case {
        const char* name;
        const char* stored;
        std::vector<std::pair<std::string, std::string>> pedals;
    };
    const Case cases[] = {
        {"two pedals in order", R"([{"address":"B","name":"Two"},{"address":"A","name":"One"}])",
         {{"B", "Two"}, {"A", "One"}}},
        {"name absent", R"([{"address":"A"}])", {{"A", ""}}},
        {"name not text", R"([{"address":"A","name":7}])", {{"A", ""}}},
        {"empty address dropped", R"([{"address":""},{"address":"A","name":"x"}])", {{"A", "x"}}},
        {"address not text dropped", R"([{"address":5},{"name":"n"}])", {}},
        {"an object", R"({"address":"A","name":"x"})", {}},
        {"an array of numbers", "[1,2,3]", {}},
        {"not JSON", "[{", {}},
        {"empty text", "", {}},
    };
    for (const auto& c : cases) {
        auto got = bleMidiPedalsFromStorage(c.stored);
        // The sizes must match before the loop, which indexes c.pedals with positions taken from
        // got.
        ASSERT_EQ(got.size(), c.pedals.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].address, c.pedals[i].first) << c.name;
            EXPECT_EQ(got[i].name, c.pedals[i].second) << c.name;
        }
    }
}

// The exact text is pinned, address before name and quotes escaped, because lists already stored
// on a device must stay readable.
TEST(BleMidiPedal, StoredFormRoundTrips) {
    const std::vector<BleMidiPedal> pedals{{"AA:BB", "FS-1 \"Stomp\""}, {"CC:DD", ""}};
    const std::string text = bleMidiPedalsToStorage(pedals);
    EXPECT_EQ(text, R"([{"address":"AA:BB","name":"FS-1 \"Stomp\""},{"address":"CC:DD","name":""}])");
    auto back = bleMidiPedalsFromStorage(text);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, "FS-1 \"Stomp\"");
    EXPECT_EQ(back[1].address, "CC:DD");
    // A name that is no valid UTF-8 still saves the list.
    EXPECT_NO_THROW(bleMidiPedalsToStorage({{"EE", std::string("\xff\xfe", 2)}}));
}

}  // namespace
}  // namespace bramet
