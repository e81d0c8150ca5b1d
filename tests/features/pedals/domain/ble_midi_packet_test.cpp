// Bluetooth MIDI packets: header and time stamps stripped, running status and
// system exclusive carried, anything malformed dropped on its own.

#include "features/pedals/domain/ble_midi_packet.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The decoder holds a message back until it is complete. In the case with a real-time byte between
// stamp and data, 0xF8 therefore comes out ahead of the note it interrupted, and the note follows
// whole as 0x90 0x3C 0x40.
TEST(BleMidiPacketDecoder, DecodesSequencesOfPackets) {
    struct Case {
        const char* name;
        std::vector<Bytes> packets;
        Bytes midi;  // everything handed out, all packets together
    };
    // Reading one row: in "running status with its own stamp", 0x80 is the header and 0x81 a
    // stamp, then 0xB0 0x40 0x7F is a full message. 0x82 is another stamp, and 0x40 0x00 has no
    // status, so 0xB0 is repeated in the output.
    const Case cases[] = {
        {"one note", {{0x80, 0x81, 0x90, 0x3C, 0x40}}, {0x90, 0x3C, 0x40}},
        {"running status, no new stamp", {{0x80, 0x81, 0x90, 0x3C, 0x40, 0x3E, 0x40}},
         {0x90, 0x3C, 0x40, 0x90, 0x3E, 0x40}},
        {"running status with its own stamp", {{0x80, 0x81, 0xB0, 0x40, 0x7F, 0x82, 0x40, 0x00}},
         {0xB0, 0x40, 0x7F, 0xB0, 0x40, 0x00}},
        {"real-time between stamp and data", {{0x80, 0x81, 0x90, 0x3C, 0x82, 0xF8, 0x40}}, {0xF8, 0x90, 0x3C, 0x40}},
        {"real-time on its own stamp", {{0x80, 0x81, 0xFA, 0x82, 0xC5, 0x02}}, {0xFA, 0xC5, 0x02}},
        {"system exclusive across two packets",
         {{0x80, 0x81, 0xF0, 0x7E, 0x01}, {0x80, 0x02, 0x03, 0x82, 0xF7}},
         {0xF0, 0x7E, 0x01, 0x02, 0x03, 0xF7}},
        {"system exclusive then a program change", {{0x80, 0x81, 0xF0, 0x01, 0x82, 0xF7, 0x83, 0xC0, 0x05}},
         {0xF0, 0x01, 0xF7, 0xC0, 0x05}},
        {"running status carried to the next packet", {{0x80, 0x81, 0x90, 0x3C, 0x40}, {0x80, 0x82, 0x3E, 0x40}},
         {0x90, 0x3C, 0x40, 0x90, 0x3E, 0x40}},
        {"truncated packet", {{0x80, 0x81, 0x90, 0x3C}}, {}},
        {"a truncated packet drops only itself", {{0x80, 0x81, 0x90, 0x3C}, {0x80, 0x81, 0xC0, 0x07}}, {0xC0, 0x07}},
        {"a dropped packet sets no running status", {{0x80, 0x81, 0x90, 0x3C}, {0x80, 0x81, 0x3E, 0x40}}, {}},
        {"header without bit 7", {{0x00, 0x81, 0x90, 0x3C, 0x40}}, {}},
        {"header with bit 6", {{0xC0, 0x81, 0x90, 0x3C, 0x40}}, {}},
        {"empty packet", {{}}, {}},
        {"header alone", {{0x80}}, {}},
        {"a stamp with nothing after it", {{0x80, 0x81, 0x90, 0x3C, 0x40, 0x82}}, {}},
        {"data with no status", {{0x80, 0x3C, 0x40}}, {}},
        {"an end of exclusive with none open", {{0x80, 0x81, 0xF7, 0x82, 0xC0, 0x01}}, {0xC0, 0x01}},
        {"a status ends an open exclusive unfinished",
         {{0x80, 0x81, 0xF0, 0x7E}, {0x80, 0x81, 0xC0, 0x02}}, {0xC0, 0x02}},
    };
    for (const auto& c : cases) {
        // A new decoder for each case, since running status and an open exclusive outlive a
        // packet; within a case the packets share it.
        BleMidiPacketDecoder decoder;
        Bytes got;
        for (const auto& packet : c.packets) {
            auto part = decoder.decode(packet);
            // Joined output does not show which packet produced which bytes.
            got.insert(got.end(), part.begin(), part.end());
        }
        EXPECT_EQ(got, c.midi) << c.name;
    }
}

TEST(BleMidiPacketDecoder, TotalOverArbitraryBytes) {
    // Every two-byte tail after a header and a stamp, and a rolling
    // pseudo-random stream: no crash, no read past the end, and what comes
    // out always starts with a status byte.
    BleMidiPacketDecoder decoder;
    // One decoder takes all 65,536 tails in turn, so each packet also meets whatever state the
    // earlier ones left behind.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            Bytes packet{0x80, 0x80, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
            auto out = decoder.decode(packet);
            if (!out.empty()) {
                EXPECT_GE(out.front(), 0x80) << a << " " << b;
            }
        }
    }
    // A fixed seed gives the same stream on every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 1 to 23 bytes. The empty packet is covered by the table above.
        Bytes packet(1 + round % 23);
        for (auto& byte : packet) {
            // Unsigned arithmetic wraps at 32 bits by definition. The top byte is taken because
            // the low bits of such a generator repeat after short periods.
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(seed >> 24);
        }
        auto out = decoder.decode(packet);
        if (!out.empty()) {
            EXPECT_GE(out.front(), 0x80);
        }
    }
}

}  // namespace
}  // namespace bramet
