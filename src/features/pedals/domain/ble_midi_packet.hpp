#pragma once

// Bluetooth LE MIDI packets to raw MIDI bytes. A packet is a header byte
// (bit 7 set, bit 6 clear, the high bits of a time stamp), then messages,
// each status byte preceded by a time-stamp byte (bit 7 set). A message may
// use running status, with or without its own time stamp; system exclusive
// runs on across packets, its continuation packets starting with bare data
// bytes. The decoder keeps the running status and an open system exclusive
// between packets and hands out complete messages, each with its status
// byte, time stamps dropped.
//
// Packets come from the radio, so decoding is total over any bytes: a
// malformed packet (bad header, a message cut short, data with no status)
// gives nothing and leaves the state as it was before it. One decoder per
// pedal; not thread-safe.

#include <cstdint>
#include <span>
#include <vector>

namespace bramet {

class BleMidiPacketDecoder {
public:
    // The MIDI bytes of the packet's complete messages, in order.
    std::vector<std::uint8_t> decode(std::span<const std::uint8_t> packet);
    // Same, appended to `out`; false when the packet was dropped.
    bool decodeInto(std::span<const std::uint8_t> packet, std::vector<std::uint8_t>& out);

    void reset();

private:
    std::uint8_t _runningStatus = 0;  // 0: none
    bool _inSysex = false;
    std::vector<std::uint8_t> _sysex;  // F0 and the data so far
};

}  // namespace bramet
