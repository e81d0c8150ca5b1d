/*
 * Feeds MIDI bytes to the app from one of two inputs, the ALSA sequencer or a Unix datagram
 * socket. "listen" opens an input and puts its file descriptors on the GLib main loop; when one
 * becomes readable, a static callback drains it and passes the bytes to send(), which invokes the
 * app. Sequencer events go through decodeSeqEvent() on the way, while datagrams are passed on as
 * they come. "cancel" removes the watches and closes the input, after which "listen" can open it
 * again.
 */
#include "plugins/midi/midi_plugin.hpp"

#include <glib-unix.h>
#include <glib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace bramet::plugins {

namespace {

// ALSA prints its own errors on stderr; they go to the log instead.
void alsaErrorToLog(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    // A longer message is cut to 511 characters and the terminator.
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    g_debug("ALSA %s:%d (%s): %s%s%s", file, line, function, text, err ? ": " : "", err ? snd_strerror(err) : "");
}

// Has at most one input open: either _seq is set or _socket is not negative. The main loop's
// watches hold a bare pointer to this object, so they must be removed before it goes, which the
// destructor does through close().
class MidiSource {
public:
    // A copy: the registrar handed to registration does not outlive it.
    explicit MidiSource(const engine::PluginRegistrar& registrar) : _registrar(registrar) {}
    ~MidiSource() { close(); }

    // Empty when listening; else why not.
    std::string open() {
        // A repeated "listen" keeps the input already open and counts as success.
        if (_seq || _socket >= 0) return {};
        if (const char* path = std::getenv("BRAMET_MIDI_LOOPBACK"); path && *path) return openLoopback(path);
        return openSequencer();
    }

    // Can be called with nothing open, or twice. The watches go first, because closing the input
    // invalidates the descriptors that the main loop would otherwise still poll.
    void close() {
        for (guint id : _watches) g_source_remove(id);
        _watches.clear();
        if (_seq) snd_seq_close(_seq);
        _seq = nullptr;
        // A bound socket leaves its file behind when closed, so the path is removed as well.
        if (_socket >= 0) {
            ::close(_socket);
            ::unlink(_socketPath.c_str());
        }
        _socket = -1;
    }

private:
    std::string openLoopback(const std::string& path) {
        sockaddr_un address{};
        // Keeps room for the terminating zero that the cleared struct supplies: where sun_path has
        // 108 bytes, a path of 107 fits and one of 108 is refused.
        if (path.size() >= sizeof address.sun_path) return "loopback socket path too long";
        int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return std::string("loopback socket: ") + std::strerror(errno);
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size());
        ::unlink(path.c_str());
        // Bind creates the socket file and fails if the path already exists, hence the unlink just
        // before it.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            // The text is taken before closing the descriptor, which may change errno.
            std::string why = std::string("loopback bind: ") + std::strerror(errno);
            ::close(fd);
            return why;
        }
        // Set once bind has succeeded, so that close() does not unlink a path this object failed
        // to bind.
        _socket = fd;
        _socketPath = path;
        _watches.push_back(g_unix_fd_add(fd, G_IO_IN, &MidiSource::onSocket, this));
        return {};
    }

    static gboolean onSocket(gint fd, GIOCondition, gpointer data) {
        auto* self = static_cast<MidiSource*>(data);
        std::uint8_t buffer[4096];
        // Reads until the non-blocking socket has nothing left, one "onMidi" per datagram. An
        // empty datagram also ends the loop; those queued behind it wake the watch again.
        for (;;) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            self->send(std::vector<std::uint8_t>(buffer, buffer + n), "loopback");
        }
        return G_SOURCE_CONTINUE;
    }

    std::string openSequencer() {
        snd_lib_error_set_handler(&alsaErrorToLog);
        // Non-blocking, so that reading an empty queue in onSequencer() returns an error instead
        // of stalling the main loop.
        int err = snd_seq_open(&_seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
        if (err < 0) {
            _seq = nullptr;
            return snd_strerror(err);
        }
        snd_seq_set_client_name(_seq, "Bramet");
        // Capabilities are named from the other clients' side: they write into this port and may
        // subscribe to do so.
        _port = snd_seq_create_simple_port(_seq, "Bramet", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (_port < 0) {
            std::string why = snd_strerror(_port);
            close();
            return why;
        }
        // Needed before connectAll(), since connectPort() compares against it to leave out this
        // client's own port.
        _self = snd_seq_client_id(_seq);
        // Announcements tell of ports that come later (a pedal plugged in).
        snd_seq_connect_from(_seq, _port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        // Scanning after subscribing to the announcements leaves no gap: a port that appears in
        // between is announced. If it is found both ways, ALSA refuses the second identical
        // subscription.
        connectAll();
        const int count = snd_seq_poll_descriptors_count(_seq, POLLIN);
        // A negative count is an error code and becomes an empty list.
        std::vector<pollfd> fds(static_cast<std::size_t>(std::max(count, 0)));
        snd_seq_poll_descriptors(_seq, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
        for (const auto& p : fds) _watches.push_back(g_unix_fd_add(p.fd, G_IO_IN, &MidiSource::onSequencer, this));
        return {};
    }

    void connectPort(int client, int port, unsigned caps) {
        constexpr unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
        if (client == _self || client == SND_SEQ_CLIENT_SYSTEM) return;
        // Both read bits must be set: a port with READ (1) but not SUBS_READ (32) gives 1 against
        // the mask 33 and is passed over. NO_EXPORT marks ports that ask not to be connected from
        // outside.
        if ((caps & readable) != readable || (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) return;
        snd_seq_connect_from(_seq, _port, client, port);
    }

    void connectAll() {
        snd_seq_client_info_t* client;
        snd_seq_port_info_t* port;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        // Each query returns the next higher number, so starting at -1 includes client 0 and,
        // below, port 0; a negative result ends the walk.
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(_seq, client) >= 0) {
            const int id = snd_seq_client_info_get_client(client);
            snd_seq_port_info_set_client(port, id);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(_seq, port) >= 0) {
                connectPort(id, snd_seq_port_info_get_port(port), snd_seq_port_info_get_capability(port));
            }
        }
    }

    std::string clientName(int client) {
        snd_seq_client_info_t* info;
        snd_seq_client_info_alloca(&info);
        // The sender may already have gone when its event is read; the event is then sent with an
        // empty name.
        if (snd_seq_get_any_client_info(_seq, client, info) < 0) return {};
        return snd_seq_client_info_get_name(info);
    }

    static gboolean onSequencer(gint, GIOCondition, gpointer data) {
        auto* self = static_cast<MidiSource*>(data);
        if (!self->_seq) return G_SOURCE_REMOVE;
        snd_seq_event_t* event = nullptr;
        // The event lies in the library's own buffer and must be used before the next read. The
        // handle is tested on each round because close() clears it.
        while (self->_seq && snd_seq_event_input(self->_seq, &event) >= 0 && event) {
            if (event->type == SND_SEQ_EVENT_PORT_START) {
                snd_seq_port_info_t* port;
                snd_seq_port_info_alloca(&port);
                // The lookup fails if the announced port has vanished again, and it is then
                // ignored.
                if (snd_seq_get_any_port_info(self->_seq, event->data.addr.client, event->data.addr.port, port) >= 0) {
                    self->connectPort(event->data.addr.client, event->data.addr.port,
                                      snd_seq_port_info_get_capability(port));
                }
                continue;
            }
            auto bytes = decodeSeqEvent(*event);
            if (!bytes.empty()) self->send(std::move(bytes), self->clientName(event->source.client));
        }
        return G_SOURCE_CONTINUE;
    }

    void send(std::vector<std::uint8_t> bytes, const std::string& device) {
        nlohmann::json data = nlohmann::json::array();
        for (auto b : bytes) data.push_back(b);
        _registrar.invokeApp(kMidiPluginChannel, {"onMidi", {{"data", std::move(data)}, {"device", device}}});
    }

    engine::PluginRegistrar _registrar;
    snd_seq_t* _seq = nullptr;
    int _port = -1;
    int _self = -1;
    int _socket = -1;
    std::string _socketPath;
    std::vector<guint> _watches;
};

}  // namespace

// Lists the accepted types explicitly, so other events, announcements included, give no bytes.
// Note 60 at velocity 100 on the first channel comes out as 90 3C 64 in hex.
std::vector<std::uint8_t> decodeSeqEvent(const snd_seq_event_t& event) {
    switch (event.type) {
        case SND_SEQ_EVENT_NOTEON: case SND_SEQ_EVENT_NOTEOFF: case SND_SEQ_EVENT_KEYPRESS:
        case SND_SEQ_EVENT_CONTROLLER: case SND_SEQ_EVENT_PGMCHANGE: case SND_SEQ_EVENT_CHANPRESS:
        case SND_SEQ_EVENT_PITCHBEND: case SND_SEQ_EVENT_SYSEX:
            break;
        default:
            return {};
    }
    snd_midi_event_t* decoder = nullptr;
    if (snd_midi_event_new(256, &decoder) < 0) return {};
    // Every event whole: no running status between events of different sources.
    snd_midi_event_no_status(decoder, 1);
    unsigned char buffer[256];
    const long n = snd_midi_event_decode(decoder, buffer, sizeof buffer, &event);
    snd_midi_event_free(decoder);
    // Zero or a negative code, as for a message that does not fit the buffer, gives an empty
    // result, which onSequencer() does not send.
    if (n <= 0) return {};
    return {buffer, buffer + n};
}

void midiPluginRegisterWithRegistrar(engine::PluginRegistrar& registrar) {
    // Shared with the handler, so the input stays open between calls and is closed when the
    // handler is released.
    auto source = std::make_shared<MidiSource>(registrar);
    registrar.setMethodHandler(kMidiPluginChannel, [source](const engine::MethodCall& call, engine::MethodReply reply) {
        if (call.method == "listen") {
            const std::string why = source->open();
            if (why.empty()) {
                reply(engine::MethodResponse::success(true));
            } else {
                reply(engine::MethodResponse::error("unavailable", why));
            }
        } else if (call.method == "cancel") {
            source->close();
            reply(engine::MethodResponse::success());
        } else {
            reply(engine::MethodResponse::notImplemented());
        }
    });
}

}  // namespace bramet::plugins
