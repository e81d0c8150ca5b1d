// Plays a MIDI pedal for Bramet on machines with or without one:
//   bramet-midi-send [--socket PATH] [--channel 1-16] note N [VELOCITY]
//   bramet-midi-send [--socket PATH] [--channel 1-16] cc N [VALUE]
//   bramet-midi-send [--socket PATH] [--channel 1-16] program N   (1-128)
//   bramet-midi-send [--socket PATH] raw 90 3C 64 ...
// With --socket (or BRAMET_MIDI_LOOPBACK) the bytes go to Bramet's loopback
// socket; otherwise to the ALSA sequencer client "Bramet".

#include <alsa/asoundlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../tool_usage.hpp"

namespace {

// Takes the text only if all of it is a number in `base`. Empty text, trailing characters, a
// leading plus or space and values too big for an int give none. In base 16 "3C" gives 60, but
// "0x3C" is refused because reading stops at the x.
std::optional<int> number(std::string_view text, int base = 10) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

constexpr const char* kUsage =
    "usage: bramet-midi-send [--socket PATH] [--channel 1-16] note N [VELOCITY]\n"
    "       bramet-midi-send [--socket PATH] [--channel 1-16] cc N [VALUE]\n"
    "       bramet-midi-send [--socket PATH] [--channel 1-16] program N\n"
    "       bramet-midi-send [--socket PATH] raw HEX...\n";

// Exit code 2 marks a wrong command line; the send functions use 1 when delivery fails.
int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Sends the bytes as a single datagram, so the receiver gets the whole message at once or not at
// all. The receiver must already have bound `path`.
int sendToSocket(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    sockaddr_un address{};
    // A path exactly as long as the field is refused too, which keeps room for the closing zero.
    // The address starts zeroed, so memcpy need not copy one.
    if (path.size() >= sizeof address.sun_path) {
        std::fprintf(stderr, "socket path too long\n");
        return 1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    // A failed socket() skips the send and takes the same error branch as a failed sendto.
    const auto sent = fd < 0 ? -1
                             : ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address),
                                        sizeof address);
    if (fd >= 0) ::close(fd);
    if (sent != static_cast<ssize_t>(bytes.size())) {
        std::fprintf(stderr, "cannot send to %s: %s (is Bramet running with BRAMET_MIDI_LOOPBACK?)\n", path.c_str(),
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

// Opens a short-lived sequencer client, turns the bytes into ALSA events and delivers them
// straight to Bramet's port. Gives 0, or 1 when there is no sequencer, no such client or an event
// could not be sent.
int sendToSequencer(const std::vector<std::uint8_t>& bytes) {
    snd_seq_t* seq = nullptr;
    if (int err = snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0); err < 0) {
        std::fprintf(stderr, "no ALSA sequencer: %s; use --socket with Bramet's BRAMET_MIDI_LOOPBACK\n",
                     snd_strerror(err));
        return 1;
    }
    snd_seq_set_client_name(seq, "bramet-midi-send");
    const int port = snd_seq_create_simple_port(seq, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    snd_seq_addr_t bramet{};
    // Looks the client up by name, as its number can differ from run to run. A name without a port
    // gives port 0.
    if (snd_seq_parse_address(seq, &bramet, "Bramet") < 0) {
        std::fprintf(stderr, "Bramet is not listening on the sequencer\n");
        snd_seq_close(seq);
        return 1;
    }
    snd_midi_event_t* encoder = nullptr;
    // The encoder gathers bytes until a message is whole; its buffer is sized from the input so
    // that a long raw message fits.
    snd_midi_event_new(bytes.size() + 16, &encoder);
    int status = 0;
    for (auto b : bytes) {
        snd_seq_event_t event{};
        // 1 means this byte completed an event, 0 that more are needed. For 90 3C 64 the first two
        // bytes move on and the third yields the note.
        if (snd_midi_event_encode_byte(encoder, b, &event) != 1) continue;
        snd_seq_ev_set_source(&event, port);
        snd_seq_ev_set_dest(&event, bramet.client, bramet.port);
        // Direct events bypass the queues and the next call bypasses the output buffer, so nothing
        // has to be drained before closing.
        snd_seq_ev_set_direct(&event);
        // A failed event sets the exit status, but those after it are still tried.
        if (snd_seq_event_output_direct(seq, &event) < 0) status = 1;
    }
    snd_midi_event_free(encoder);
    snd_seq_close(seq);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (bramet::tools::askedForHelp(argc, argv)) return bramet::tools::printUsage(kUsage);
    std::vector<std::string_view> args(argv + 1, argv + argc);
    // The environment gives the default, which --socket in the loop below replaces.
    std::string socket = std::getenv("BRAMET_MIDI_LOOPBACK") ? std::getenv("BRAMET_MIDI_LOOPBACK") : "";
    int channel = 0;
    std::size_t i = 0;
    // Options come in pairs of name and value and must stand before the command; the first
    // argument without "--" ends the loop.
    for (; i < args.size() && args[i].starts_with("--"); i += 2) {
        if (i + 1 >= args.size()) return usage();
        if (args[i] == "--socket") {
            socket = std::string(args[i + 1]);
        } else if (args[i] == "--channel") {
            auto c = number(args[i + 1]);
            if (!c || *c < 1 || *c > 16) return usage();
            // Kept as 0 to 15, the form the low four bits of a status byte take. Raw messages
            // ignore it.
            channel = *c - 1;
        } else {
            return usage();
        }
    }
    if (i >= args.size()) return usage();
    const std::string_view kind = args[i++];
    // Reads the argument `at` places after the command, since `i` has already moved past it. Only
    // the first is required: a missing later one gives `fallback`, while one that is present but
    // malformed or out of range gives none.
    auto arg = [&](std::size_t at, int fallback, int low, int high) -> std::optional<int> {
        if (i + at >= args.size()) return at == 0 ? std::nullopt : std::optional<int>(fallback);
        auto v = number(args[i + at]);
        if (!v || *v < low || *v > high) return std::nullopt;
        return v;
    };
    std::vector<std::uint8_t> bytes;
    if (kind == "note" || kind == "cc") {
        auto n = arg(0, 0, 0, 127);
        auto v = arg(1, kind == "note" ? 100 : 127, 0, 127);
        if (!n || !v) return usage();
        // The status byte joins the kind and the channel: "--channel 10 note 60" gives 99 3C 64,
        // with the default velocity 100 as 64.
        bytes = {static_cast<std::uint8_t>((kind == "note" ? 0x90 : 0xB0) | channel), static_cast<std::uint8_t>(*n),
                 static_cast<std::uint8_t>(*v)};
    } else if (kind == "program") {
        auto n = arg(0, 0, 1, 128);
        if (!n) return usage();
        // Programs are typed as 1 to 128 but sent as 0 to 127, so "program 1" gives C0 00. This
        // message has one data byte, not two.
        bytes = {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(*n - 1)};
    } else if (kind == "raw") {
        for (; i < args.size(); ++i) {
            auto b = number(args[i], 16);
            // The minus sign is accepted by number(), so the lower bound needs its own test.
            if (!b || *b < 0 || *b > 255) return usage();
            bytes.push_back(static_cast<std::uint8_t>(*b));
        }
        if (bytes.empty()) return usage();
    } else {
        return usage();
    }
    // The chosen function's result becomes the exit code.
    return socket.empty() ? sendToSequencer(bytes) : sendToSocket(socket, bytes);
}
