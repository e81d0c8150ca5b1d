/*
 * Packs a MIDI trigger into one 64-bit id and back, and scans raw MIDI bytes for presses. The
 * parser walks the buffer once with a position and the current status byte, and keeps no state
 * between calls, so a message split over two buffers is not joined.
 */
#include "features/pedals/domain/midi_trigger.hpp"

namespace bramet {

namespace {
constexpr std::int64_t kMark = 0x7F;
}  // namespace

std::int64_t MidiTrigger::id() const {
    // The masks keep each field in its own bits. Control change, channel 2, number 64 gives
    // 0x7F00010240.
    return kMark << 32 | static_cast<std::int64_t>(kind) << 16 | static_cast<std::int64_t>(channel & 0x0F) << 8 |
           (number & 0x7F);
}

std::optional<MidiTrigger> MidiTrigger::fromId(std::int64_t keyId) {
    if (((keyId >> 32) & 0xFF) != kMark) return std::nullopt;
    const auto kind = (keyId >> 16) & 0xFF;
    // The limit is the last MidiTriggerKind; a new kind needs it raised and a name added in
    // toString, which indexes its array by kind.
    if (kind > 2) return std::nullopt;
    return MidiTrigger{static_cast<MidiTriggerKind>(kind), static_cast<int>((keyId >> 8) & 0x0F),
                       static_cast<int>(keyId & 0x7F)};
}

std::string MidiTrigger::toString() const {
    static constexpr const char* kinds[] = {"note", "controlChange", "programChange"};
    return "MidiTrigger(MidiTriggerKind." + std::string(kinds[static_cast<int>(kind)]) + ", ch " +
           std::to_string(channel + 1) + ", " + std::to_string(number) + ")";
}

std::vector<MidiTrigger> parseMidiPresses(std::span<const std::uint8_t> bytes) {
    std::vector<MidiTrigger> out;
    const std::size_t end = bytes.size();
    std::size_t p = 0;
    // Running status: data bytes without a new status byte reuse the last one, so 90 3C 40 3E 40
    // gives notes 60 and 62.
    std::optional<std::uint8_t> status;

    // The next data byte of a message, stepping over real-time bytes; none
    // at the end or at a status byte (which p then stays on).
    auto data = [&]() -> std::optional<int> {
        while (p < end && bytes[p] >= 0xF8) ++p;
        if (p >= end || bytes[p] >= 0x80) return std::nullopt;
        return bytes[p++];
    };

    while (p < end) {
        const std::uint8_t b = bytes[p];
        // Real-time bytes may fall anywhere, even inside a message, and leave the running status
        // as it is.
        if (b >= 0xF8) {
            ++p;
            continue;
        }
        if (b == 0xF0) {
            while (p < end && bytes[p] != 0xF7) ++p;
            if (p < end) ++p;
            // System messages cancel running status, so data bytes after them are skipped until a
            // new status byte.
            status.reset();
            continue;
        }
        if (b >= 0xF1) {
            ++p;
            while (p < end && bytes[p] < 0x80) ++p;
            status.reset();
            continue;
        }
        if (b >= 0x80) {
            status = b;
            ++p;
        } else if (!status) {
            ++p;
            continue;
        }
        const int channel = *status & 0x0F;
        switch (*status & 0xF0) {
            case 0x90: {
                auto note = data();
                if (!note) return out;
                auto velocity = data();
                if (!velocity) return out;
                // A note on with velocity 0 is a release by the MIDI standard.
                if (*velocity >= 1) out.push_back({MidiTriggerKind::note, channel, *note});
                break;
            }
            case 0xB0: {
                auto controller = data();
                if (!controller) return out;
                auto value = data();
                if (!value) return out;
                // No earlier value is remembered: a controller sent as 63, 64, 65 gives two
                // triggers.
                if (*value >= 64) out.push_back({MidiTriggerKind::controlChange, channel, *controller});
                break;
            }
            case 0xC0: {
                auto program = data();
                if (!program) return out;
                out.push_back({MidiTriggerKind::programChange, channel, *program});
                break;
            }
            // Channel pressure has one data byte; reading two would swallow the start of the next
            // message.
            case 0xD0:
                if (!data()) return out;
                break;
            default:  // note off, polyphonic pressure, pitch bend
                if (!data() || !data()) return out;
                break;
        }
    }
    return out;
}

}  // namespace bramet
