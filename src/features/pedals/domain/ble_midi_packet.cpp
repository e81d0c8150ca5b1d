#include "features/pedals/domain/ble_midi_packet.hpp"

#include <cstddef>

namespace bramet {

namespace {

// A cap on one system exclusive: a pedal never sends big ones, and a radio
// peer must not grow our memory without end.
constexpr std::size_t kMaxSysex = 4096;

bool isData(std::uint8_t b) { return b < 0x80; }
bool isRealTime(std::uint8_t b) { return b >= 0xF8; }

// Data bytes after a status byte (channel or system common).
int dataLength(std::uint8_t status) {
    switch (status & 0xF0) {
        case 0xC0: case 0xD0: return 1;
        case 0xF0: break;
        default: return 2;
    }
    switch (status) {
        case 0xF1: case 0xF3: return 1;
        case 0xF2: return 2;
        default: return 0;
    }
}

}  // namespace

void BleMidiPacketDecoder::reset() {
    _runningStatus = 0;
    _inSysex = false;
    _sysex.clear();
}

std::vector<std::uint8_t> BleMidiPacketDecoder::decode(std::span<const std::uint8_t> packet) {
    std::vector<std::uint8_t> out;
    decodeInto(packet, out);
    return out;
}

bool BleMidiPacketDecoder::decodeInto(std::span<const std::uint8_t> packet, std::vector<std::uint8_t>& out) {
    const std::size_t n = packet.size();
    if (n == 0 || (packet[0] & 0xC0) != 0x80) return false;

    // Worked on copies, so a packet that turns out malformed changes nothing.
    std::uint8_t running = _runningStatus;
    bool inSysex = _inSysex;
    std::vector<std::uint8_t> sysex = _sysex;
    const std::size_t mark = out.size();
    auto drop = [&] {
        out.resize(mark);
        return false;
    };

    std::size_t i = 1;
    // A message under `status` whose first data byte is at i. A real-time
    // message may stand inside it, with its own time stamp.
    auto readMessage = [&](std::uint8_t status) -> bool {
        const int length = dataLength(status);
        std::uint8_t data[2] = {0, 0};
        for (int k = 0; k < length; ++k) {
            while (i + 1 < n && !isData(packet[i]) && isRealTime(packet[i + 1])) {
                out.push_back(packet[i + 1]);
                i += 2;
            }
            if (i >= n || !isData(packet[i])) return false;
            data[k] = packet[i++];
        }
        out.push_back(status);
        for (int k = 0; k < length; ++k) out.push_back(data[k]);
        return true;
    };
    auto readSysexData = [&] {
        while (i < n && isData(packet[i])) {
            if (sysex.size() < kMaxSysex) {
                sysex.push_back(packet[i]);
            } else {
                inSysex = false;  // too long to be a pedal's: thrown away
                sysex.clear();
            }
            ++i;
        }
    };

    if (inSysex) readSysexData();
    while (i < n) {
        const std::uint8_t b = packet[i];
        if (isData(b)) {
            if (inSysex) {
                readSysexData();  // goes on after a real-time message inside it
                continue;
            }
            // Running status without a new time stamp.
            if (running == 0 || !readMessage(running)) return drop();
            continue;
        }
        // A time stamp; what follows it says what it stamps.
        if (++i >= n) return drop();
        const std::uint8_t c = packet[i];
        if (isData(c)) {
            if (running == 0 || inSysex || !readMessage(running)) return drop();
        } else if (isRealTime(c)) {
            out.push_back(c);
            ++i;
        } else if (c == 0xF0) {
            inSysex = true;
            sysex.assign(1, 0xF0);
            running = 0;
            ++i;
            readSysexData();
        } else if (c == 0xF7) {
            if (inSysex) {
                sysex.push_back(0xF7);
                out.insert(out.end(), sysex.begin(), sysex.end());
            }
            inSysex = false;
            sysex.clear();
            ++i;
        } else {
            // Any other status ends an open system exclusive unfinished.
            inSysex = false;
            sysex.clear();
            ++i;
            if (c >= 0xF0) {
                running = 0;  // system common clears running status
                if (!readMessage(c)) return drop();
            } else {
                running = c;
                if (!readMessage(c)) return drop();
            }
        }
    }
    _runningStatus = running;
    _inSysex = inSysex;
    _sysex = std::move(sysex);
    return true;
}

}  // namespace bramet
