/*
 * Checks the path from raw MIDI bytes to a press that can be bound like a key. The parser turns a
 * buffer into triggers of kind, channel and number; a trigger packs into one integer id and
 * unpacks from it, and a press adds the name of its device. Channels count from 0 in the data and
 * from 1 in the text form. The parser keeps no state between calls here: each buffer is parsed
 * from its own start.
 */
#include "features/pedals/domain/midi_trigger.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

using MidiBytes = std::vector<std::uint8_t>;
using K = MidiTriggerKind;

// An id is 0x7F00000000 plus the kind shifted by 16 bits, the channel by 8, and the number.
// Program change 2 on channel 5 gives kind 2, channel 05, number 02: 0x7F00020502.
TEST(MidiTrigger, KeyIdsPackAndUnpack) {
    EXPECT_EQ((MidiTrigger{K::note, 0, 60}.id()), 0x7F0000003C);
    EXPECT_EQ((MidiTrigger{K::controlChange, 0, 64}.id()), 0x7F00010040);
    EXPECT_EQ((MidiTrigger{K::programChange, 5, 2}.id()), 0x7F00020502);
    // Round trip of all 3 x 16 x 128 = 6144 triggers, so no two of them share an id.
    for (auto kind : {K::note, K::controlChange, K::programChange}) {
        for (int channel = 0; channel < 16; ++channel) {
            for (int number = 0; number < 128; ++number) {
                const MidiTrigger trigger{kind, channel, number};
                ASSERT_EQ(MidiTrigger::fromId(trigger.id()), trigger) << trigger.toString();
            }
        }
    }
    // Ids with another prefix must give nothing, or a keyboard key would be taken for a MIDI
    // trigger.
    EXPECT_EQ(MidiTrigger::fromId(0x100000307), std::nullopt) << "a keyboard key";
    EXPECT_EQ(MidiTrigger::fromId(0x7F00030000), std::nullopt) << "kind 3";
    EXPECT_EQ(MidiTrigger::fromId(0x62), std::nullopt);
    // Bits outside the fields are ignored.
    EXPECT_EQ(MidiTrigger::fromId(0x7F0000F0BC), (MidiTrigger{K::note, 0, 60}));
    EXPECT_EQ((MidiTrigger{K::note, 0, 60}.toString()), "MidiTrigger(MidiTriggerKind.note, ch 1, 60)");
}

// A press is a note on with velocity above 0, a control change of at least 64, or a program
// change. The control limit shows in two rows: 0x3F (63) finds nothing, 0x40 (64) does.
TEST(MidiTrigger, ParserFindsPressesInAnyBuffer) {
    struct Case {
        const char* name;
        MidiBytes bytes;
        std::vector<MidiTrigger> found;
    };
    // Real-time bytes such as 0xF8 may fall inside a message without breaking it. A status byte
    // where data is due ends the parse, so the whole note after it is lost too. System messages
    // such as 0xF2 clear the running status, and data that follows is skipped.
    const Case cases[] = {
        {"note on", {0x90, 0x3C, 0x40}, {{K::note, 0, 60}}},
        {"velocity 0 is a release", {0x90, 0x3C, 0x00}, {}},
        {"running status", {0x90, 0x3C, 0x40, 0x3E, 0x40}, {{K::note, 0, 60}, {K::note, 0, 62}}},
        {"clock inside a message", {0x90, 0x3C, 0xF8, 0x40}, {{K::note, 0, 60}}},
        {"pedal half up", {0xB0, 0x40, 0x3F}, {}},
        {"pedal down", {0xB0, 0x40, 0x7F}, {{K::controlChange, 0, 64}}},
        {"program on channel 6", {0xC5, 0x02}, {{K::programChange, 5, 2}}},
        {"cut short", {0x90, 0x3C}, {}},
        {"incomplete ends the parse", {0x90, 0x3C, 0x90, 0x3E, 0x40}, {}},
        {"data without status", {0x3C, 0x40}, {}},
        {"sysex then program", {0xF0, 0x7E, 0x01, 0xF7, 0xC0, 0x05}, {{K::programChange, 0, 5}}},
        {"unterminated sysex", {0xF0, 0x7E, 0xC0, 0x05}, {}},
        {"song position clears running status",
         {0x90, 0x3C, 0x40, 0xF2, 0x10, 0x20, 0x3E, 0x40},
         {{K::note, 0, 60}}},
        {"note off, pressure and bend add nothing",
         {0x80, 0x3C, 0x00, 0xA0, 0x3C, 0x10, 0xD0, 0x10, 0xE0, 0x00, 0x40, 0x99, 0x24, 0x7F},
         {{K::note, 9, 36}}},
        {"a lone end of exclusive", {0xF7, 0x01, 0xB3, 0x05, 0x40}, {{K::controlChange, 3, 5}}},
        {"empty", {}, {}},
        {"only real time", {0xF8, 0xFE, 0xFF}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseMidiPresses(c.bytes), c.found) << c.name;
    }
}

// The 13 values in three positions give 2197 buffers, mixing data, channel, system and real-time
// bytes in every order.
TEST(MidiTrigger, ParserIsTotalOverEveryShortBuffer) {
    // Every buffer of up to three bytes from a set that covers each branch:
    // the parser ends and finds only whole triggers.
    const std::uint8_t alphabet[] = {0x00, 0x3C, 0x40, 0x7F, 0x80, 0x90, 0xB0, 0xC0, 0xD0, 0xF0, 0xF2, 0xF7, 0xF8};
    for (auto a : alphabet)
        for (auto b : alphabet)
            for (auto c : alphabet) {
                for (const auto& trigger : parseMidiPresses(MidiBytes{a, b, c})) {
                    EXPECT_GE(trigger.number, 0);
                    EXPECT_LE(trigger.number, 127);
                }
            }
}

// The device id is "midi:" plus the name, so pedals without a name share the id "midi:".
TEST(MidiTrigger, PressNamesItsDevice) {
    EXPECT_EQ((MidiPress{{K::note, 0, 60}, "FS-1"}.keyDevice()), (KeyDevice{"midi:FS-1", "FS-1"}));
    EXPECT_EQ((MidiPress{{K::note, 0, 60}, ""}.keyDevice()), (KeyDevice{"midi:", ""}));
}

}  // namespace
}  // namespace bramet
