// bramet-fake-bluez: a stand-in BlueZ with one or more Bluetooth MIDI pedals,
// for trying Bramet's Bluetooth pedals without a radio. Run it inside
// `dbus-run-session` and start Bramet there with BRAMET_BLUEZ_BUS=session.
// Commands on standard input (one per line) play the pedal.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <glib-unix.h>
#include <unistd.h>

#include <csignal>

#include "../tool_usage.hpp"
#include "fake_bluez.hpp"

namespace {

// Printed for a help request and also for an unknown command on standard input, so it has to cover
// both the options and the commands.
constexpr const char* kUsage = R"(usage: bramet-fake-bluez [options]
  --bus session|ADDRESS   the bus to serve on (default: the session bus)
  --device ADDRESS=NAME   a pedal (repeatable; default C0:FF:EE:00:00:01=FS-1 BLE)
  --paired                pedals are there at once, not only once discovery starts
  --refuse ADDRESS        that pedal refuses to connect
  --unpowered             the adapter is off (no Bluetooth MIDI in the app)
commands on standard input, ADDRESS may be left out for the first pedal:
  note [ADDRESS] N [VELOCITY]   a note on (channel 1)
  cc [ADDRESS] N [VALUE]        a control change (value 127 unless given)
  packet [ADDRESS] HEX...       a raw BLE-MIDI packet, e.g. packet 80 80 90 3c 40
  drop [ADDRESS]                the link drops
  vanish [ADDRESS]              out of range
  appear [ADDRESS]              back in range
  refuse [ADDRESS] on|off       refuses to connect, or not
  quit
)";

// What the input callback needs. The pointers are borrowed from main(), which also keeps this
// struct alive while the loop runs. `addresses` must hold at least one entry before a line is run,
// since its first is the default pedal.
struct Tool {
    bramet::fake::FakeBluez* bluez = nullptr;
    std::vector<std::string> addresses;
    GMainLoop* loop = nullptr;
};

// The length test comes first, so word[2] exists when it is read. It is a shape test that tells an
// address from a number: "C0:FF:EE:00:00:01" has 17 characters with a colon third, "60" does not.
bool isAddress(const std::string& word) { return word.size() == 17 && word[2] == ':'; }

void run(Tool& tool, const std::string& line) {
    std::istringstream in(line);
    std::string command;
    if (!(in >> command)) return;
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    std::string address = tool.addresses.front();
    if (!words.empty() && isAddress(words.front())) {
        address = words.front();
        words.erase(words.begin());
    }
    // A missing word gives the fallback, a word that is no number gives 0 through atoi. "note 64"
    // therefore sends note 64 with velocity 100 to the first pedal.
    auto number = [&](std::size_t i, int fallback) {
        return i < words.size() ? std::atoi(words[i].c_str()) : fallback;
    };
    // Stays true for commands that send nothing, so the message at the end appears just for a
    // note, cc or packet that found no listener.
    bool sent = true;
    if (command == "note") {
        sent = tool.bluez->sendNote(address, number(0, 60), number(1, 100));
    } else if (command == "cc") {
        sent = tool.bluez->sendControl(address, number(0, 64), number(1, 127));
    } else if (command == "packet") {
        std::vector<std::uint8_t> packet;
        // Each word is read as hexadecimal and cut to its low byte: "3c" becomes 60.
        for (const auto& w : words) packet.push_back(static_cast<std::uint8_t>(std::strtoul(w.c_str(), nullptr, 16)));
        sent = tool.bluez->sendPacket(address, packet);
    } else if (command == "drop") {
        tool.bluez->dropLink(address);
    } else if (command == "vanish") {
        tool.bluez->vanish(address);
    } else if (command == "appear") {
        tool.bluez->appear(address);
    } else if (command == "refuse") {
        // Any word but "off" means refuse, and so does no word at all.
        tool.bluez->setRefusesConnect(address, words.empty() || words.front() != "off");
    } else if (command == "quit") {
        g_main_loop_quit(tool.loop);
    } else {
        std::fputs(kUsage, stderr);
        return;
    }
    if (!sent) std::fprintf(stderr, "%s is not connected with notifications on: nothing sent\n", address.c_str());
}

// A read may end in the middle of a line or bring several, so bytes gather in `pending` and run()
// gets one complete line at a time. What follows the last newline waits for the next read.
gboolean onInput(gint fd, GIOCondition condition, gpointer data) {
    auto& tool = *static_cast<Tool*>(data);
    static std::string pending;
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0 || (condition & (G_IO_HUP | G_IO_ERR))) {
        // Removing the source stops the reading but not the main loop, so the pedals stay on the
        // bus after standard input closes. A hang-up that still delivers bytes goes on below, and
        // those lines are run first.
        if (n <= 0) return G_SOURCE_REMOVE;  // end of input: keep serving
    }
    pending.append(buffer, static_cast<std::size_t>(n));
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        run(tool, pending.substr(0, end));
        pending.erase(0, end + 1);
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (bramet::tools::askedForHelp(argc, argv)) return bramet::tools::printUsage(kUsage);
    std::string bus = "session";
    std::vector<bramet::fake::FakeBluez::Device> devices;
    bool paired = false;
    bool powered = true;
    std::vector<std::string> refusing;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Steps `i` past the option's value, so the loop does not take the value for an option.
        // With nothing left to take, the program ends with status 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fputs(kUsage, stderr);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--bus") {
            bus = value();
        } else if (arg == "--device") {
            const std::string spec = value();
            const auto eq = spec.find('=');
            // Without "=" find() gives npos, substr(0, npos) is the whole text, and the pedal gets
            // an empty name.
            devices.push_back({spec.substr(0, eq), eq == std::string::npos ? "" : spec.substr(eq + 1)});
        } else if (arg == "--paired") {
            paired = true;
        } else if (arg == "--refuse") {
            refusing.push_back(value());
        } else if (arg == "--unpowered") {
            powered = false;
        } else {
            std::fputs(kUsage, stderr);
            return arg == "--help" ? 0 : 2;
        }
    }
    if (devices.empty()) devices.push_back({"C0:FF:EE:00:00:01", "FS-1 BLE"});

    GError* error = nullptr;
    // Both branches return memory from GLib's allocator, so the one g_free() below fits either.
    gchar* address = bus == "session" ? g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error)
                                      : g_strdup(bus.c_str());
    // Opens a connection of its own instead of the shared session one. The message bus flag makes
    // GLib register with the bus daemon, without which no name can be owned.
    GDBusConnection* connection =
        address ? g_dbus_connection_new_for_address_sync(
                      address,
                      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                      nullptr, nullptr, &error)
                : nullptr;
    g_free(address);
    if (!connection) {
        std::fprintf(stderr, "bramet-fake-bluez: no bus: %s\n", error ? error->message : "?");
        return 1;
    }
    Tool tool;
    bramet::fake::FakeBluez bluez(connection, powered);
    // The FakeBluez holds its own reference, so this one can go now.
    g_object_unref(connection);
    for (auto& d : devices) {
        // Applied after all arguments are read, so --paired and --refuse work wherever they stand
        // relative to --device.
        d.appearsOnDiscovery = !paired;
        for (const auto& r : refusing) d.refusesConnect = d.refusesConnect || r == d.address;
        tool.addresses.push_back(d.address);
        bluez.addDevice(d);
    }
    tool.bluez = &bluez;
    tool.loop = g_main_loop_new(nullptr, FALSE);
    // Input may already be handled while the loop below waits for the name, so `bluez`, `loop` and
    // the addresses are set before this.
    g_unix_fd_add(0, G_IO_IN, &onInput, &tool);
    g_unix_signal_add(SIGINT, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; }, tool.loop);
    g_unix_signal_add(SIGTERM, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; }, tool.loop);
    while (!bluez.ready() && !bluez.failed()) g_main_context_iteration(nullptr, TRUE);
    if (bluez.failed()) {
        std::fputs("bramet-fake-bluez: the name org.bluez is taken on that bus\n", stderr);
        return 1;
    }
    std::printf("ready: %zu pedal(s), first %s\n", devices.size(), devices.front().address.c_str());
    // Standard output is buffered when it is a pipe; the flush lets a waiting script see the line
    // at once.
    std::fflush(stdout);
    g_main_loop_run(tool.loop);
    g_main_loop_unref(tool.loop);
    // What the client asked, for whoever tries Bramet against it.
    for (const auto& call : bluez.calls()) std::printf("called %s\n", call.c_str());
    return 0;
}
