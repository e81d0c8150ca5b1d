/*
 * Answers the app's Bluetooth MIDI method calls by driving BlueZ over D-Bus, and sends pedal
 * events back to the app. A call enters handle(); those that need BlueZ's state open the bus once,
 * re-read its objects into caches keyed by object path, and then act on them. Bus signals patch
 * the same caches afterwards and become MIDI data, loss or appearance messages. Links, observed
 * pedals and searches are keyed by address instead, so they outlive a change of object path. Work
 * is chained through callbacks, so anything looked up before an asynchronous step has to be looked
 * up again after it.
 */
#include "plugins/ble_midi/ble_midi_plugin.hpp"

#include <gio/gio.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "features/pedals/domain/ble_midi_packet.hpp"
#include "plugins/ble_midi/ble_midi_chooser.hpp"

namespace bramet::plugins {

namespace {

// Both UUIDs must stay in lower case: those read from BlueZ pass through lower() before they are
// compared with these. The service marks a device as a MIDI pedal and filters discovery; the
// characteristic is where packets arrive.
constexpr const char* kMidiService = "03b80e5a-ede8-4b33-a751-6ce34ec4c700";
constexpr const char* kMidiIo = "7772e5db-3868-4112-a1a9-f2669d106bf3";
constexpr const char* kAppMidiChannel = "app.bramet/midi";
constexpr const char* kBluez = "org.bluez";
constexpr const char* kDevice = "org.bluez.Device1";
constexpr const char* kAdapter = "org.bluez.Adapter1";
constexpr const char* kCharacteristic = "org.bluez.GattCharacteristic1";
// Limit for calls that BlueZ answers without waiting on the radio. Connect gets its own, longer
// one, because its reply comes after the link is made or has failed.
constexpr int kCallMs = 5000;
constexpr int kConnectMs = 20000;
constexpr unsigned kResolveMs = 10000;
// The app gives a connection 20 s in all: the search leaves time to connect.
constexpr unsigned kFindMs = 12000;

std::string lower(std::string text) {
    // The unsigned char parameter matters: tolower has undefined behaviour for negative values,
    // which a plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// One a{sv} entry, or null (the caller unrefs).
GVariant* lookup(GVariant* dict, const char* key, const GVariantType* type) {
    // A key that is present with another type also gives null, so callers treat a wrongly typed
    // property as a missing one.
    return g_variant_lookup_value(dict, key, type);
}

// Keeps "missing" apart from "false". propertiesChanged() depends on this: a signal that doesn't
// mention Connected must not read as a disconnection.
std::optional<bool> boolOf(GVariant* dict, const char* key) {
    GVariant* v = lookup(dict, key, G_VARIANT_TYPE_BOOLEAN);
    if (!v) return std::nullopt;
    const bool b = g_variant_get_boolean(v);
    g_variant_unref(v);
    return b;
}

std::optional<std::string> stringOf(GVariant* dict, const char* key) {
    GVariant* v = lookup(dict, key, G_VARIANT_TYPE_STRING);
    if (!v) return std::nullopt;
    // Copied before the unref, since the returned pointer lies inside the variant.
    std::string s = g_variant_get_string(v, nullptr);
    g_variant_unref(v);
    return s;
}

// What the cache knows of one BlueZ device, merged from full reads and from partial change
// signals. The address stays empty until BlueZ has given one; such records are neither listed in
// the chooser nor reported to the app. The name is already cut and cleaned for display.
struct DeviceInfo {
    std::string address;
    std::string name;
    bool midi = false;
    bool connected = false;
    bool resolved = false;
};

// A pedal whose notifications were started at least once. The entry is kept after a loss with
// `notifying` false, so finding a link doesn't mean that it is live; disconnect() and prune() are
// what remove it.
struct Link {
    std::string devicePath;
    std::string characteristicPath;
    std::string name;
    bool notifying = false;
    BleMidiPacketDecoder decoder;
};

// Must be owned by a shared_ptr before a method runs, because the asynchronous steps take
// weak_from_this(). They hold weak references so that a pending call, timer or subscription
// doesn't keep the host alive.
class BleMidiHost : public std::enable_shared_from_this<BleMidiHost> {
public:
    explicit BleMidiHost(const engine::PluginRegistrar& registrar)
        : _registrar(registrar), _cancel(g_cancellable_new()) {}

    ~BleMidiHost() {
        // Pending calls end as cancelled. Their callbacks still run later and free their own data,
        // but find the weak pointer expired and don't touch the host.
        g_cancellable_cancel(_cancel);
        if (_bus) {
            // Unsubscribing also frees the weak pointer given to each subscription, through the
            // destroy function passed in subscribe().
            for (guint id : _subscriptions) g_dbus_connection_signal_unsubscribe(_bus, id);
            g_object_unref(_bus);
        }
        g_object_unref(_cancel);
    }

    // Dispatches on the method name after checking the shape of the arguments. A malformed
    // argument gets "bad_arguments" before any state changes; an unknown method gets
    // notImplemented.
    void handle(const engine::MethodCall& call, engine::MethodReply reply) {
        const std::string& m = call.method;
        if (m == "isSupported") return isSupported(std::move(reply));
        if (m == "choose") {
            std::string language = "en";
            if (auto l = stringArgumentOf(call.arguments, "language")) language = *l;
            return choose(language, std::move(reply));
        }
        if (m == "connect" || m == "disconnect") {
            // The empty address is refused here because cache records may have an empty address
            // for a while, and pathOf("") would match one of them.
            if (!call.arguments.is_string() || call.arguments.get_ref<const std::string&>().empty()) {
                return reply(engine::MethodResponse::error("bad_arguments", "address is not text"));
            }
            const std::string address = call.arguments.get<std::string>();
            return m == "connect" ? connect(address, std::move(reply)) : disconnect(address, std::move(reply));
        }
        if (m == "observe" || m == "unobserve" || m == "prune") {
            std::set<std::string> addresses;
            if (!call.arguments.is_array()) {
                return reply(engine::MethodResponse::error("bad_arguments", "addresses are not a list"));
            }
            for (const auto& a : call.arguments) {
                // Entries that aren't text are skipped and the rest still count: ["A", 5, "B"]
                // gives A and B.
                if (a.is_string()) addresses.insert(a.get<std::string>());
            }
            if (m == "observe") {
                _observed.insert(addresses.begin(), addresses.end());
            } else if (m == "unobserve") {
                for (const auto& a : addresses) _observed.erase(a);
            } else {
                prune(addresses);
            }
            return reply(engine::MethodResponse::success());
        }
        reply(engine::MethodResponse::notImplemented());
    }

private:
    using Then = std::function<void(const std::string& error)>;
    using CallDone = std::function<void(GVariant* result, const std::string& error)>;

    // Arguments that aren't an object, a missing key and a value of another type all give nullopt,
    // so choose falls back to "en".
    static std::optional<std::string> stringArgumentOf(const nlohmann::json& args, const char* key) {
        if (!args.is_object()) return std::nullopt;
        auto it = args.find(key);
        if (it == args.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    }

    // ---- the bus ----

    void withBus(Then then) {
        // Runs `then` at once when the bus is open and the owner question has been answered;
        // otherwise queues it. The first caller starts the opening and later ones just join the
        // queue, so a single connection is made. After a failure `_opening` is false again and the
        // next call retries.
        if (_bus && _ownerKnown) return then({});
        _waiting.push_back(std::move(then));
        if (_opening) return;
        _opening = true;
        GBusType type = G_BUS_TYPE_SYSTEM;
        // Unset or empty means the system bus. "session" selects the session bus, and any value
        // other than "session" or "system" turns the feature off, with each waiting call answered
        // by that error.
        if (const char* which = std::getenv("BRAMET_BLUEZ_BUS"); which && *which) {
            const std::string w = which;
            if (w == "session") {
                type = G_BUS_TYPE_SESSION;
            } else if (w != "system") {
                return opened("Bluetooth MIDI turned off (BRAMET_BLUEZ_BUS=" + w + ")");
            }
        }
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(type, nullptr, &error);
        if (!address) {
            std::string why = error ? error->message : "no bus address";
            g_clear_error(&error);
            return opened(why);
        }
        // This makes a connection of its own instead of sharing GLib's. The message-bus flag is
        // needed for the greeting that gives the connection its unique name. The heap-allocated
        // weak pointer is freed in onBusOpened, which GLib calls on success, failure and
        // cancellation alike.
        g_dbus_connection_new_for_address(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, _cancel, &BleMidiHost::onBusOpened, new std::weak_ptr<BleMidiHost>(weak_from_this()));
        g_free(address);
    }

    static void onBusOpened(GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::weak_ptr<BleMidiHost>> weak(static_cast<std::weak_ptr<BleMidiHost>*>(data));
        GError* error = nullptr;
        GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, &error);
        auto host = weak->lock();
        if (!host) {
            // The host died while the bus was opening, so nobody else will take this reference.
            if (bus) g_object_unref(bus);
            g_clear_error(&error);
            return;
        }
        if (!bus) {
            std::string why = error ? error->message : "no bus";
            g_clear_error(&error);
            host->opened(why);
            return;
        }
        host->busReady(bus);
    }

    // Takes over the caller's reference to the connection, which the destructor releases.
    // Subscriptions come before the owner question, so a change of owner after the answer is still
    // seen.
    void busReady(GDBusConnection* bus) {
        _bus = bus;
        // Losing the bus must not end the whole app.
        g_dbus_connection_set_exit_on_close(_bus, FALSE);
        // A null member matches every signal of the interface, so this one subscription brings
        // both added and removed objects.
        subscribe(kBluez, "org.freedesktop.DBus.ObjectManager", nullptr, nullptr);
        subscribe(kBluez, "org.freedesktop.DBus.Properties", "PropertiesChanged", nullptr);
        subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", kBluez);
        // Signals count only from the name's owner: its unique name, asked now
        // and followed through NameOwnerChanged.
        call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
             g_variant_new("(s)", kBluez), "(s)", kCallMs, [this](GVariant* result, const std::string&) {
                 if (result) {
                     const gchar* owner = nullptr;
                     g_variant_get(result, "(&s)", &owner);
                     _owner = owner ? owner : "";
                 }
                 // Set even when the question failed, which is the case while BlueZ isn't running.
                 // `_owner` is then empty, signals are ignored until NameOwnerChanged names an
                 // owner, and the waiting calls go on to get their own error from BlueZ's side if
                 // there is one.
                 _ownerKnown = true;
                 opened({});
             });
    }

    void opened(const std::string& error) {
        _opening = false;
        // The queue is moved out first, because a callback may call withBus() again and add to
        // `_waiting` during the loop.
        auto waiting = std::move(_waiting);
        _waiting.clear();
        for (auto& then : waiting) then(error);
    }

    void subscribe(const char* sender, const char* interface, const char* member, const char* arg0) {
        _subscriptions.push_back(g_dbus_connection_signal_subscribe(
            _bus, sender, interface, member, nullptr, arg0, G_DBUS_SIGNAL_FLAGS_NONE, &BleMidiHost::onSignal,
            new std::weak_ptr<BleMidiHost>(weak_from_this()),
            [](gpointer data) { delete static_cast<std::weak_ptr<BleMidiHost>*>(data); }));
    }

    // Carries a call's callback across the bus. The callback may capture a raw `this`, since
    // onCallDone runs it only while it holds the host; if the host is gone the callback is dropped
    // unrun.
    struct PendingCall {
        std::weak_ptr<BleMidiHost> host;
        CallDone done;
    };

    void call(const char* destination, const std::string& path, const char* interface, const char* method,
              GVariant* parameters, const char* replyType, int timeoutMs, CallDone done) {
        if (!_bus) {
            // The parameters arrive as a floating reference that g_dbus_connection_call would have
            // consumed. Without a call it has to be sunk and released here.
            if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
            // This is the one case where `done` runs before call() returns; otherwise it runs
            // later from the main loop.
            return done(nullptr, "no bus");
        }
        g_dbus_connection_call(_bus, destination, path.c_str(), interface, method, parameters,
                               replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE, timeoutMs,
                               _cancel, &BleMidiHost::onCallDone, new PendingCall{weak_from_this(), std::move(done)});
    }

    void bluez(const std::string& path, const char* interface, const char* method, GVariant* parameters,
               const char* replyType, int timeoutMs, CallDone done) {
        call(kBluez, path, interface, method, parameters, replyType, timeoutMs, std::move(done));
    }

    // Turns GLib's result into the (value, error) pair that callbacks expect. For calls with no
    // useful reply, callers test the error text, not the value. The value is released here, so a
    // callback that wants to keep part of it must copy or ref it.
    static void onCallDone(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(data));
        GError* error = nullptr;
        GVariant* value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        std::string why;
        if (error) {
            g_dbus_error_strip_remote_error(error);
            why = error->message;
            g_clear_error(&error);
        }
        if (auto host = pending->host.lock()) {
            // An exception must not travel through GLib's C frames, so it ends here as a warning.
            try {
                pending->done(value, why);
            } catch (const std::exception& e) {
                g_warning("Bluetooth MIDI: %s", e.what());
            }
        }
        if (value) g_variant_unref(value);
    }

    // ---- what BlueZ holds ----

    // Reads every object again; the cache then matches BlueZ.
    void refresh(Then then) {
        bluez("/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", nullptr, "(a{oa{sa{sv}}})", kCallMs,
              [this, then = std::move(then)](GVariant* result, const std::string& error) {
                  // On failure the caches stay as they were.
                  if (!result) return then(error.empty() ? "no answer" : error);
                  _adapters.clear();
                  _characteristics.clear();
                  // Devices are gathered in a separate map and swapped in at the end, so a device
                  // BlueZ no longer lists disappears. Iterators and references into `_devices`
                  // don't survive this.
                  std::map<std::string, DeviceInfo> devices;
                  GVariant* objects = g_variant_get_child_value(result, 0);
                  GVariantIter iter;
                  g_variant_iter_init(&iter, objects);
                  const gchar* path = nullptr;
                  GVariant* interfaces = nullptr;
                  // `&o` borrows the path from the variant, while `@` hands over a new reference
                  // to the interfaces, hence the unref in each round.
                  while (g_variant_iter_next(&iter, "{&o@a{sa{sv}}}", &path, &interfaces)) {
                      absorb(path, interfaces, &devices);
                      g_variant_unref(interfaces);
                  }
                  g_variant_unref(objects);
                  _devices = std::move(devices);
                  then({});
              });
    }

    // The interfaces of one object (a{sa{sv}}) into the cache.
    void absorb(const std::string& path, GVariant* interfaces, std::map<std::string, DeviceInfo>* devices) {
        // The `devices` argument decides where device records go: refresh() passes its fresh map,
        // a signal passes the live one. Adapters and characteristics go straight into the members
        // either way.
        GVariantIter iter;
        g_variant_iter_init(&iter, interfaces);
        const gchar* name = nullptr;
        GVariant* properties = nullptr;
        while (g_variant_iter_next(&iter, "{&s@a{sv}}", &name, &properties)) {
            const std::string interface = name;
            if (interface == kAdapter) {
                // An adapter that doesn't report Powered counts as off.
                _adapters[path] = boolOf(properties, "Powered").value_or(false);
            } else if (interface == kDevice) {
                absorbDevice((*devices)[path], properties);
            } else if (interface == kCharacteristic) {
                if (auto uuid = stringOf(properties, "UUID")) _characteristics[path] = lower(*uuid);
            }
            g_variant_unref(properties);
        }
    }

    // Merges the given properties and leaves the others alone, so it serves both a full read and a
    // change signal. With {Connected: true} alone, the name, address and MIDI mark stay as they
    // were.
    static void absorbDevice(DeviceInfo& device, GVariant* properties) {
        if (auto a = stringOf(properties, "Address")) device.address = *a;
        if (auto n = stringOf(properties, "Name")) device.name = bleMidiDisplayName(*n);
        if (auto c = boolOf(properties, "Connected")) device.connected = *c;
        if (auto r = boolOf(properties, "ServicesResolved")) device.resolved = *r;
        if (GVariant* uuids = lookup(properties, "UUIDs", G_VARIANT_TYPE_STRING_ARRAY)) {
            // UUIDs arrives as the complete list, so the mark is worked out afresh and a device
            // that drops the service loses it.
            device.midi = false;
            gsize n = 0;
            const gchar** list = g_variant_get_strv(uuids, &n);
            for (gsize i = 0; i < n; ++i) device.midi = device.midi || lower(list[i]) == kMidiService;
            // Frees just the array. The strings belong to `uuids`, which is therefore released
            // after the loop.
            g_free(list);
            g_variant_unref(uuids);
        }
    }

    // The match is exact, including letter case, and an unknown address gives an empty path.
    std::string pathOf(const std::string& address) const {
        for (const auto& [path, device] : _devices) {
            if (device.address == address) return path;
        }
        return {};
    }

    std::string midiCharacteristicOf(const std::string& devicePath) const {
        for (const auto& [path, uuid] : _characteristics) {
            // The added slash keeps one device from matching another whose path merely begins the
            // same: ".../dev_1" must not claim ".../dev_10/service/char".
            if (uuid == kMidiIo && path.rfind(devicePath + "/", 0) == 0) return path;
        }
        return {};
    }

    std::string poweredAdapter() const {
        // With several powered adapters, the first in path order wins: hci0 before hci1.
        for (const auto& [path, powered] : _adapters) {
            if (powered) return path;
        }
        return {};
    }

    // ---- calls from the app ----

    void isSupported(engine::MethodReply reply) {
        withBus([this, reply](const std::string& error) {
            if (!error.empty()) return reply(engine::MethodResponse::error("unavailable", error));
            refresh([this, reply](const std::string& error) {
                if (!error.empty()) return reply(engine::MethodResponse::error("unavailable", error));
                // Bluetooth switched off is a successful answer of false; an error means that
                // BlueZ couldn't be asked.
                reply(engine::MethodResponse::success(!poweredAdapter().empty()));
            });
        });
    }

    // The steps are bus, fresh cache, search if BlueZ doesn't list the pedal, Connect, services
    // resolved, StartNotify. The reply is true once notifications run, false when the search finds
    // nothing, and an error when a step fails.
    void connect(const std::string& address, engine::MethodReply reply) {
        auto fail = [reply](const std::string& code, const std::string& why) {
            reply(engine::MethodResponse::error(code, why));
        };
        withBus([this, address, reply, fail](const std::string& error) {
            if (!error.empty()) return fail("unavailable", error);
            refresh([this, address, reply, fail](const std::string& error) {
                if (!error.empty()) return fail("unavailable", error);
                const std::string path = pathOf(address);
                if (!path.empty()) return connectPath(address, path, reply, fail);
                // BlueZ forgets a pedal it has not seen for a while (one
                // never paired, after a restart): a short search finds it.
                find(address, [this, address, reply, fail](const std::string& path) {
                    if (path.empty()) return reply(engine::MethodResponse::success(false));  // not in range
                    connectPath(address, path, reply, fail);
                });
            });
        });
    }

    void connectPath(const std::string& address, const std::string& path, engine::MethodReply reply,
                     std::function<void(const std::string&, const std::string&)> fail) {
        auto link = _links.find(address);
        // A live link answers at once without bus traffic. A link that was lost has `notifying`
        // false and goes through the whole sequence again.
        if (link != _links.end() && link->second.notifying && _devices[path].connected) {
            return reply(engine::MethodResponse::success(true));
        }
        bluez(path, kDevice, "Connect", nullptr, nullptr, kConnectMs,
              [this, address, path, reply, fail](GVariant*, const std::string& error) {
                  if (!error.empty()) return fail("connect_failed", error);
                  // Connect can be answered before the GATT objects exist, so the chain waits for
                  // ServicesResolved before it looks for the characteristic.
                  whenResolved(path, [this, address, path, reply, fail](bool resolved) {
                      if (!resolved) return fail("connect_failed", "services not resolved");
                      startNotify(address, path, reply);
                  });
              });
    }

    // Searches until BlueZ lists the pedal, for at most kFindMs: its object
    // path, or empty.
    void find(const std::string& address, std::function<void(const std::string&)> then) {
        const std::string adapter = poweredAdapter();
        // With no powered adapter the search ends before a scan user is counted, so stopScan()
        // must not run on this path.
        if (adapter.empty()) return then({});
        startScan(adapter);
        // The list in `_finding` and the timer share this one function. Whichever comes first
        // empties it before calling, and the other then finds it empty, so `then` and stopScan()
        // run once per search.
        auto once = std::make_shared<std::function<void(const std::string&)>>(
            [this, then = std::move(then)](const std::string& path) {
                stopScan();
                then(path);
            });
        _finding[address].push_back(once);
        std::weak_ptr<BleMidiHost> weak = weak_from_this();
        Glib::signal_timeout().connect_once(
            [weak, once] {
                if (!weak.lock() || !*once) return;
                auto then = std::move(*once);
                *once = nullptr;
                then({});
            },
            kFindMs);
    }

    void found(const std::string& address, const std::string& path) {
        auto it = _finding.find(address);
        if (it == _finding.end()) return;
        // Taken out of the map before the calls, so a callback may start another search for the
        // same address without disturbing this loop.
        auto waiting = std::move(it->second);
        _finding.erase(it);
        for (auto& once : waiting) {
            // An empty entry is a search that has already timed out; its slot stays in the list
            // until the pedal turns up.
            if (!*once) continue;
            auto then = std::move(*once);
            *once = nullptr;
            then(path);
        }
    }

    void whenResolved(const std::string& path, std::function<void(bool)> then) {
        // The signal can beat the reply to Connect. The cache already holds it then, and waiting
        // for another would end in the timeout.
        if (_devices[path].resolved) return then(true);
        // Shared between `_resolving` and the timer in the same way as in find(): the first to
        // fire empties it.
        auto once = std::make_shared<std::function<void(bool)>>(std::move(then));
        _resolving[path].push_back(once);
        std::weak_ptr<BleMidiHost> weak = weak_from_this();
        Glib::signal_timeout().connect_once(
            [weak, once] {
                if (!weak.lock() || !*once) return;
                auto then = std::move(*once);
                *once = nullptr;
                then(false);
            },
            kResolveMs);
    }

    void resolved(const std::string& path) {
        auto waiting = std::move(_resolving[path]);
        // The list was moved out above, so callbacks that wait on the same path again start a new
        // one.
        _resolving.erase(path);
        for (auto& once : waiting) {
            if (!*once) continue;
            auto then = std::move(*once);
            *once = nullptr;
            then(true);
        }
    }

    void startNotify(const std::string& address, const std::string& devicePath, engine::MethodReply reply) {
        // The GATT objects come with the resolved services: read them again.
        refresh([this, address, devicePath, reply](const std::string& error) {
            if (!error.empty()) return reply(engine::MethodResponse::error("unavailable", error));
            const std::string characteristic = midiCharacteristicOf(devicePath);
            // The device connected but offers no MIDI characteristic below its path; no link is
            // recorded.
            if (characteristic.empty()) {
                return reply(engine::MethodResponse::error("no_midi", "the device has no MIDI characteristic"));
            }
            bluez(characteristic, kCharacteristic, "StartNotify", nullptr, nullptr, kCallMs,
                  [this, address, devicePath, characteristic, reply](GVariant*, const std::string& error) {
                      // Already notifying (a link kept from before) is fine.
                      if (!error.empty() && error.find("lready") == std::string::npos) {
                          return reply(engine::MethodResponse::error("notify_failed", error));
                      }
                      // The link is recorded only now that notifications run. Resetting the
                      // decoder keeps anything left from an earlier connection out of the new
                      // stream.
                      Link& link = _links[address];
                      link.devicePath = devicePath;
                      link.characteristicPath = characteristic;
                      link.name = _devices[devicePath].name;
                      link.notifying = true;
                      link.decoder.reset();
                      reply(engine::MethodResponse::success(true));
                  });
        });
    }

    // Replies with success whatever BlueZ answers, and also when the pedal is unknown or the bus
    // was never opened.
    void disconnect(const std::string& address, engine::MethodReply reply) {
        auto link = _links.find(address);
        std::string path = link != _links.end() ? link->second.devicePath : pathOf(address);
        // Erased before the call, so the Connected=false signal that follows finds no link. lost()
        // then tells the app only if the address is observed.
        if (link != _links.end()) _links.erase(link);
        if (path.empty() || !_bus) return reply(engine::MethodResponse::success());
        bluez(path, kDevice, "Disconnect", nullptr, nullptr, kCallMs,
              [reply](GVariant*, const std::string&) { reply(engine::MethodResponse::success()); });
    }

    // Forgets whatever isn't in `keep`: with A and B observed and keep = {A}, B goes. An empty set
    // clears everything. This changes the maps alone; no Disconnect is sent to BlueZ.
    void prune(const std::set<std::string>& keep) {
        for (auto it = _observed.begin(); it != _observed.end();) {
            it = keep.count(*it) ? std::next(it) : _observed.erase(it);
        }
        for (auto it = _links.begin(); it != _links.end();) {
            it = keep.count(it->first) ? std::next(it) : _links.erase(it);
        }
    }

    // ---- the chooser ----

    std::vector<BleMidiCandidate> candidates() const {
        std::vector<BleMidiCandidate> out;
        for (const auto& [path, device] : _devices) {
            // Records without the MIDI service or still without an address are left out, so a
            // device can join the list later, when a change signal completes it.
            if (device.midi && !device.address.empty()) out.push_back({device.address, device.name});
        }
        return out;
    }

    void choose(const std::string& language, engine::MethodReply reply) {
        if (_chooser) return reply(engine::MethodResponse::error("busy", "the chooser is already open"));
        withBus([this, language, reply](const std::string& error) {
            if (!error.empty()) return reply(engine::MethodResponse::error("unavailable", error));
            refresh([this, language, reply](const std::string& error) {
                if (!error.empty()) return reply(engine::MethodResponse::error("unavailable", error));
                const std::string adapter = poweredAdapter();
                if (adapter.empty()) return reply(engine::MethodResponse::error("unavailable", "Bluetooth is off"));
                // Checked a second time because two calls can both pass the first check while the
                // bus and the cache are being read.
                if (_chooser) return reply(engine::MethodResponse::error("busy", "the chooser is already open"));
                // Counts the chooser as one scan user; chooserClosed() gives that count back.
                startScan(adapter);
                std::weak_ptr<BleMidiHost> weak = weak_from_this();
                _chooser = std::make_shared<BleMidiChooser>(
                    _registrar.window(), language, [weak, reply](std::optional<BleMidiCandidate> pick) {
                        // The host lets go of the dialog before the reply, so the app can open the
                        // chooser again from its handler. The reply is sent even if the host is
                        // gone.
                        if (auto host = weak.lock()) host->chooserClosed();
                        if (!pick) return reply(engine::MethodResponse::success());
                        reply(engine::MethodResponse::success({{"address", pick->address}, {"name", pick->name}}));
                    });
                _chooser->show(candidates());
            });
        });
    }

    // One discovery for everyone who needs it (the chooser, a search for a
    // remembered pedal), stopped when the last of them is done.
    void startScan(const std::string& adapter) {
        // `_scanUsers` counts who needs discovery, and the first user alone starts it. Chooser
        // opens: 1, a search joins: 2, the search ends: 1, the chooser closes: 0 and discovery
        // stops.
        if (_scanUsers++ > 0) return;
        // Remembered so that StopDiscovery goes to the adapter that was started, even if
        // poweredAdapter() would now name another.
        _scanAdapter = adapter;
        GVariantBuilder filter;
        g_variant_builder_init(&filter, G_VARIANT_TYPE("a{sv}"));
        const gchar* uuids[] = {kMidiService, nullptr};
        g_variant_builder_add(&filter, "{sv}", "UUIDs", g_variant_new_strv(uuids, -1));
        g_variant_builder_add(&filter, "{sv}", "Transport", g_variant_new_string("le"));
        bluez(adapter, kAdapter, "SetDiscoveryFilter", g_variant_new("(@a{sv})", g_variant_builder_end(&filter)),
              nullptr, kCallMs, [this, adapter](GVariant*, const std::string& error) {
                  // A refused filter is only logged and discovery starts anyway. Other devices may
                  // then turn up, and candidates() still keeps those without the MIDI service off
                  // the list.
                  if (!error.empty()) g_debug("Bluetooth MIDI: discovery filter: %s", error.c_str());
                  bluez(adapter, kAdapter, "StartDiscovery", nullptr, nullptr, kCallMs,
                        [this](GVariant*, const std::string& error) {
                            if (!error.empty()) g_debug("Bluetooth MIDI: discovery: %s", error.c_str());
                            _scanRunning = error.empty();
                            // Everyone left while it was starting.
                            if (_scanRunning && _scanUsers == 0) stopScanNow();
                        });
              });
    }

    void stopScan() {
        // Tests for zero before it decrements, so an extra call can't make the count negative.
        if (_scanUsers == 0 || --_scanUsers > 0) return;
        // If StartDiscovery is still unanswered the flag is false and nothing is sent here; its
        // reply sees the zero count and stops the scan then.
        if (_scanRunning) stopScanNow();
    }

    void stopScanNow() {
        _scanRunning = false;
        bluez(_scanAdapter, kAdapter, "StopDiscovery", nullptr, nullptr, kCallMs,
              [](GVariant*, const std::string&) {});
    }

    void chooserClosed() {
        // Freed after the dialog's own signal handler returns.
        auto chooser = std::move(_chooser);
        _chooser = nullptr;
        // The lambda is empty on purpose: its capture holds the dialog until the main loop is next
        // idle.
        Glib::signal_idle().connect_once([chooser] {});
        stopScan();
    }

    // ---- signals ----

    static void onSignal(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                         const gchar* signal, GVariant* parameters, gpointer data) {
        auto host = static_cast<std::weak_ptr<BleMidiHost>*>(data)->lock();
        if (!host) return;
        try {
            host->signal(sender ? sender : "", path ? path : "", interface ? interface : "", signal ? signal : "",
                         parameters);
        } catch (const std::exception& e) {
            g_warning("Bluetooth MIDI: %s", e.what());
        }
    }

    // Sorts signals by name and checks the variant's type before unpacking, since g_variant_get
    // with a mismatched format is a programming error in GLib.
    void signal(const std::string& sender, const std::string& path, const std::string& interface,
                const std::string& name, GVariant* parameters) {
        if (name == "NameOwnerChanged") {
            if (sender != "org.freedesktop.DBus") return;
            const gchar* busName = nullptr;
            const gchar* oldOwner = nullptr;
            const gchar* newOwner = nullptr;
            g_variant_get(parameters, "(&s&s&s)", &busName, &oldOwner, &newOwner);
            // The name isn't compared, because the subscription's arg0 match already limits this
            // signal to BlueZ. An empty new owner means that it left the bus.
            _owner = newOwner ? newOwner : "";
            if (_owner.empty()) bluezGone();
            return;
        }
        // Anyone on the bus may send a signal: only BlueZ's count.
        if (_owner.empty() || sender != _owner) return;
        if (name == "InterfacesAdded" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oa{sa{sv}})"))) {
            const gchar* object = nullptr;
            GVariant* interfaces = nullptr;
            g_variant_get(parameters, "(&o@a{sa{sv}})", &object, &interfaces);
            absorb(object, interfaces, &_devices);
            g_variant_unref(interfaces);
            auto device = _devices.find(object);
            if (device != _devices.end() && !device->second.address.empty()) {
                // Copied, because found() runs callbacks that may change the caches.
                const std::string address = device->second.address;
                found(address, object);
                if (_observed.count(address)) appeared(address);
            }
            refreshChooser();
        } else if (name == "InterfacesRemoved" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oas)"))) {
            const gchar* object = nullptr;
            // A null target makes g_variant_get skip that member, so there is no reference to
            // release for the interface list.
            g_variant_get(parameters, "(&o@as)", &object, nullptr);
            removed(object);
        } else if (name == "PropertiesChanged" && interface == "org.freedesktop.DBus.Properties" &&
                   g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) {
            const gchar* changedInterface = nullptr;
            GVariant* changed = nullptr;
            g_variant_get(parameters, "(&s@a{sv}@as)", &changedInterface, &changed, nullptr);
            propertiesChanged(path, changedInterface, changed);
            g_variant_unref(changed);
        }
    }

    void propertiesChanged(const std::string& path, const std::string& interface, GVariant* changed) {
        if (interface == kCharacteristic) {
            GVariant* value = lookup(changed, "Value", G_VARIANT_TYPE_BYTESTRING);
            if (!value) return;
            gsize n = 0;
            const auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(value, &n, 1));
            // Copied out before the unref, since the array lies inside the variant.
            std::vector<std::uint8_t> packet(data, data + n);
            g_variant_unref(value);
            notified(path, packet);
            return;
        }
        if (interface == kAdapter) {
            if (auto powered = boolOf(changed, "Powered")) _adapters[path] = *powered;
            return;
        }
        if (interface != kDevice) return;
        // Creates a record if the device is new to the cache. The reference stays valid through
        // resolved(), because map nodes don't move and refresh() swaps the map only in a later
        // reply.
        DeviceInfo& device = _devices[path];
        const bool wasConnected = device.connected;
        absorbDevice(device, changed);
        // Runs after absorbDevice(), so the waiting steps find the cache up to date.
        if (boolOf(changed, "ServicesResolved").value_or(false)) resolved(path);
        if (device.address.empty()) return;
        if (wasConnected && !device.connected) lost(device.address);
        GVariant* rssi = lookup(changed, "RSSI", G_VARIANT_TYPE_INT16);
        // A changed signal strength means that the radio has just heard the pedal. For an observed
        // one that isn't connected, this is the sign that it is back in range.
        if (rssi) {
            g_variant_unref(rssi);
            if (!device.connected && _observed.count(device.address)) appeared(device.address);
        }
        // Covers a refresh() that read the disconnection before its signal came: the cache already
        // said false, so the test above saw no change. The comparison is true only for a present
        // false, not for a missing value. lost() ignores a link it has already reported.
        if (boolOf(changed, "Connected") == false && !wasConnected && _links.count(device.address)) {
            lost(device.address);
        }
        refreshChooser();
    }

    void notified(const std::string& characteristicPath, const std::vector<std::uint8_t>& packet) {
        for (auto& [address, link] : _links) {
            // Packets for a link that was lost or never matched are dropped.
            if (link.characteristicPath != characteristicPath || !link.notifying) continue;
            std::vector<std::uint8_t> midi;
            if (!link.decoder.decodeInto(packet, midi) || midi.empty()) return;
            nlohmann::json data = nlohmann::json::array();
            // Sent as a JSON array of numbers: the bytes 0x90 0x3C 0x40 become [144, 60, 64].
            for (auto b : midi) data.push_back(b);
            _registrar.invokeApp(kAppMidiChannel, {"onMidi", {{"data", std::move(data)}, {"device", link.name}}});
            return;
        }
    }

    void removed(const std::string& object) {
        auto device = _devices.find(object);
        if (device != _devices.end()) {
            // Copied before the erase, which destroys the record that holds it.
            const std::string address = device->second.address;
            _devices.erase(device);
            if (_links.count(address)) lost(address);
        }
        _characteristics.erase(object);
        _adapters.erase(object);
    }

    void lost(const std::string& address) {
        auto link = _links.find(address);
        // The app is told of a loss only for a pedal it has a link to or observes. With a link,
        // clearing `notifying` makes the message go out once, even when several signals report the
        // same loss.
        const bool known = link != _links.end() || _observed.count(address);
        if (link != _links.end()) {
            if (!link->second.notifying) return;  // told already
            link->second.notifying = false;
            link->second.decoder.reset();
        }
        if (known) _registrar.invokeApp(kBleMidiPluginChannel, {"onDisconnected", address});
    }

    void appeared(const std::string& address) {
        _registrar.invokeApp(kBleMidiPluginChannel, {"onAppeared", address});
    }

    void bluezGone() {
        // Addresses are gathered first because lost() calls into the app, which may change
        // `_links` in response. The links stay, marked as not notifying, and `_observed` is
        // untouched, so a returning BlueZ can still bring appearance messages.
        std::vector<std::string> linked;
        for (auto& [address, link] : _links) linked.push_back(address);
        for (const auto& address : linked) lost(address);
        _devices.clear();
        _characteristics.clear();
        _adapters.clear();
    }

    void refreshChooser() {
        if (_chooser) _chooser->show(candidates());
    }

    engine::PluginRegistrar _registrar;
    GCancellable* _cancel;
    GDBusConnection* _bus = nullptr;
    bool _opening = false;
    bool _ownerKnown = false;
    // BlueZ's unique bus name, against which signal senders are checked. Empty means that it isn't
    // on the bus, and its signals are then ignored.
    std::string _owner;
    std::vector<Then> _waiting;
    std::vector<guint> _subscriptions;
    std::map<std::string, bool> _adapters;               // path → powered
    std::map<std::string, DeviceInfo> _devices;          // path → device
    std::map<std::string, std::string> _characteristics; // path → UUID
    std::map<std::string, Link> _links;                  // address → link
    // Callbacks waiting for resolved services, by object path; `_finding` below is keyed by
    // address, because a searched pedal has no path yet.
    std::map<std::string, std::vector<std::shared_ptr<std::function<void(bool)>>>> _resolving;
    std::set<std::string> _observed;
    std::shared_ptr<BleMidiChooser> _chooser;
    std::map<std::string, std::vector<std::shared_ptr<std::function<void(const std::string&)>>>> _finding;
    int _scanUsers = 0;
    bool _scanRunning = false;
    std::string _scanAdapter;
};

}  // namespace

// Makes a name from the radio fit to show: invalid UTF-8 is replaced, control characters such as
// line breaks are dropped, and the length is limited to 40 characters, not bytes. A name made of
// nothing but blanks comes out empty.
std::string bleMidiDisplayName(const std::string& raw) {
    constexpr glong kMax = 40;
    gchar* valid = g_utf8_make_valid(raw.c_str(), static_cast<gssize>(raw.size()));
    std::string clean;
    for (const gchar* p = valid; *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (g_unichar_iscntrl(c)) continue;
        // Six bytes is the most that g_unichar_to_utf8 writes; it adds no terminator, so the
        // returned length is passed on.
        char buffer[6];
        clean.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(c, buffer)));
    }
    g_free(valid);
    // Trailing blanks are padding some pedals send.
    while (!clean.empty() && (clean.back() == ' ')) clean.pop_back();
    // Measured after the blanks are gone: 38 letters and 10 blanks come back as 38 letters, uncut.
    if (g_utf8_strlen(clean.c_str(), -1) <= kMax) return clean;
    // Keeps 39 characters so that the ellipsis makes 40: a name of 40 is unchanged, one of 41
    // loses its last two. g_utf8_substring counts characters, so none is split.
    gchar* cut = g_utf8_substring(clean.c_str(), 0, kMax - 1);
    std::string out = std::string(cut) + "…";
    g_free(cut);
    return out;
}

// The handler's capture is what owns the host, which therefore lives as long as the registrar
// keeps the handler. make_shared is required, since the host hands out weak pointers to itself.
void bleMidiPluginRegisterWithRegistrar(engine::PluginRegistrar& registrar) {
    auto host = std::make_shared<BleMidiHost>(registrar);
    registrar.setMethodHandler(kBleMidiPluginChannel,
                               [host](const engine::MethodCall& call, engine::MethodReply reply) {
                                   host->handle(call, std::move(reply));
                               });
}

}  // namespace bramet::plugins
