/*
 * Plays the BlueZ service on a D-Bus connection, with one adapter and scripted Bluetooth MIDI
 * devices. Calls from the tested side arrive in method(), while the public functions act for the
 * devices; both change a DeviceState and then announce it by signal. Property reads,
 * GetManagedObjects and InterfacesAdded all take their values from properties(), so state has to
 * be set before a signal goes out. A device normally passes through export, Connect (which adds
 * its GATT objects) and StartNotify before sendPacket() delivers anything.
 */
#include "fake_bluez.hpp"

#include <algorithm>
#include <cstdio>

namespace bramet::fake {

namespace {

// The service and characteristic UUIDs of MIDI over Bluetooth LE. Clients find the device by them,
// so they have to match the standard exactly.
constexpr const char* kMidiService = "03b80e5a-ede8-4b33-a751-6ce34ec4c700";
constexpr const char* kMidiIo = "7772e5db-3868-4112-a1a9-f2669d106bf3";
constexpr const char* kAdapterPath = "/org/bluez/hci0";

// registerObject() looks interfaces up here by name. GDBus turns away calls to members that are
// not listed before they reach method(), and the property types have to agree with what
// properties() builds.
constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.DBus.ObjectManager">
    <method name="GetManagedObjects"><arg type="a{oa{sa{sv}}}" direction="out"/></method>
    <signal name="InterfacesAdded"><arg type="o"/><arg type="a{sa{sv}}"/></signal>
    <signal name="InterfacesRemoved"><arg type="o"/><arg type="as"/></signal>
  </interface>
  <interface name="org.bluez.Adapter1">
    <method name="StartDiscovery"/>
    <method name="StopDiscovery"/>
    <method name="SetDiscoveryFilter"><arg type="a{sv}" direction="in"/></method>
    <method name="RemoveDevice"><arg type="o" direction="in"/></method>
    <property name="Address" type="s" access="read"/>
    <property name="Name" type="s" access="read"/>
    <property name="Powered" type="b" access="read"/>
    <property name="Discovering" type="b" access="read"/>
  </interface>
  <interface name="org.bluez.Device1">
    <method name="Connect"/>
    <method name="Disconnect"/>
    <property name="Address" type="s" access="read"/>
    <property name="Name" type="s" access="read"/>
    <property name="Alias" type="s" access="read"/>
    <property name="UUIDs" type="as" access="read"/>
    <property name="Connected" type="b" access="read"/>
    <property name="ServicesResolved" type="b" access="read"/>
    <property name="Adapter" type="o" access="read"/>
    <property name="RSSI" type="n" access="read"/>
  </interface>
  <interface name="org.bluez.GattService1">
    <property name="UUID" type="s" access="read"/>
    <property name="Device" type="o" access="read"/>
    <property name="Primary" type="b" access="read"/>
  </interface>
  <interface name="org.bluez.GattCharacteristic1">
    <method name="StartNotify"/>
    <method name="StopNotify"/>
    <method name="ReadValue"><arg type="a{sv}" direction="in"/><arg type="ay" direction="out"/></method>
    <property name="UUID" type="s" access="read"/>
    <property name="Service" type="o" access="read"/>
    <property name="Value" type="ay" access="read"/>
    <property name="Notifying" type="b" access="read"/>
    <property name="Flags" type="as" access="read"/>
  </interface>
</node>)";

// Copies the data, so the vector may go afterwards. The result is floating and is taken over by
// the builder or tuple it is put in; an empty vector gives an empty array.
GVariant* bytes(const std::vector<std::uint8_t>& data) {
    return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, data.data(), data.size(), 1);
}

}  // namespace

// What the script asked for, plus the live state of the device. gattExported outlasts a dropped
// link and even an unexport, which is how exportDevice() knows to bring the GATT objects back.
struct FakeBluez::DeviceState {
    Device script;
    bool exported = false;
    bool connected = false;
    bool resolved = false;
    bool gattExported = false;
    bool notifying = false;
    int connectCalls = 0;
    std::int16_t rssi = -60;
    // The last packet accepted by sendPacket(); ReadValue and the Value property return it.
    std::vector<std::uint8_t> value;
    std::string path;
    // Both GATT paths lie below the device's path, which byPath() relies on to find the device
    // from any of them.
    std::string servicePath() const { return path + "/service0010"; }
    std::string charPath() const { return path + "/service0010/char0011"; }
};

// D-Bus object paths do not allow colons: "AA:BB:CC:DD:EE:FF" becomes
// "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF".
std::string FakeBluez::devicePath(const std::string& address) {
    std::string tail = address;
    std::replace(tail.begin(), tail.end(), ':', '_');
    return std::string(kAdapterPath) + "/dev_" + tail;
}

// Takes its own reference on the connection. The objects are registered before the name is
// requested, so a client that waits for the name finds them in place.
FakeBluez::FakeBluez(GDBusConnection* bus, bool adapterPowered)
    : _bus(G_DBUS_CONNECTION(g_object_ref(bus))), _powered(adapterPowered) {
    _node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    registerObject("/", "org.freedesktop.DBus.ObjectManager", "");
    registerObject(kAdapterPath, "org.bluez.Adapter1", "");
    // The answer comes later through the main loop: either the fake becomes ready, or the name is
    // reported lost, which also happens when another owner holds it.
    _nameId = g_bus_own_name_on_connection(
        _bus, "org.bluez", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer self) { static_cast<FakeBluez*>(self)->_ready = true; },
        [](GDBusConnection*, const gchar*, gpointer self) { static_cast<FakeBluez*>(self)->_failed = true; }, this,
        nullptr);
}

// Gives up the name first, so clients see the service leave as a whole; no InterfacesRemoved is
// sent. The node info and the connection go last because the steps before them still use the
// connection.
FakeBluez::~FakeBluez() {
    if (_nameId) g_bus_unown_name(_nameId);
    for (auto& [address, ids] : _deviceRegistrations) {
        for (guint id : ids) g_dbus_connection_unregister_object(_bus, id);
    }
    for (guint id : _registrations) g_dbus_connection_unregister_object(_bus, id);
    g_dbus_node_info_unref(_node);
    g_object_unref(_bus);
}

// An empty owner means the object stays until the fake is destroyed. A device address files it
// under that device, so unexportDevice() can take it away alone.
void FakeBluez::registerObject(const std::string& path, const char* interface, const std::string& owner) {
    // There is no setter because every property in the introspection data is read-only.
    static const GDBusInterfaceVTable vtable = {&FakeBluez::onMethod, &FakeBluez::onGetProperty, nullptr, {}};
    GDBusInterfaceInfo* info = g_dbus_node_info_lookup_interface(_node, interface);
    GError* error = nullptr;
    const guint id = g_dbus_connection_register_object(_bus, path.c_str(), info, &vtable, this, nullptr, &error);
    // A failure is reported and the fake goes on without that object; no id is stored, so nothing
    // is unregistered for it later.
    if (!id) {
        std::fprintf(stderr, "fake BlueZ: %s on %s: %s\n", interface, path.c_str(), error ? error->message : "?");
        g_clear_error(&error);
        return;
    }
    if (owner.empty()) {
        _registrations.push_back(id);
    } else {
        _deviceRegistrations[owner].push_back(id);
    }
}

// Addresses are compared as written, so the letter case has to match the script's. An unknown
// address gives null, which the public functions treat as nothing to do.
FakeBluez::DeviceState* FakeBluez::find(const std::string& address) {
    auto it = _devices.find(address);
    return it == _devices.end() ? nullptr : it->second.get();
}

const FakeBluez::DeviceState* FakeBluez::find(const std::string& address) const {
    auto it = _devices.find(address);
    return it == _devices.end() ? nullptr : it->second.get();
}

// Accepts the device's own path or one below it. The added "/" keeps a path that merely begins
// with the same characters from matching.
FakeBluez::DeviceState* FakeBluez::byPath(const std::string& path) {
    for (auto& [address, device] : _devices) {
        if (path == device->path || path.rfind(device->path + "/", 0) == 0) return device.get();
    }
    return nullptr;
}

void FakeBluez::addDevice(Device script) {
    auto state = std::make_unique<DeviceState>();
    // Worked out before the script is moved from on the next line.
    state->path = devicePath(script.address);
    state->script = std::move(script);
    // The reference stays good after the move below, since only the pointer changes hands and not
    // the state itself.
    DeviceState& device = *state;
    _devices[device.script.address] = std::move(state);
    // A device that waits for discovery is shown at once if discovery is already running;
    // otherwise StartDiscovery exports it.
    if (!device.script.appearsOnDiscovery || _discovering) exportDevice(device);
}

// Takes effect at the next Connect; a link that is already up stays up.
void FakeBluez::setRefusesConnect(const std::string& address, bool refuses) {
    if (auto* device = find(address)) device->script.refusesConnect = refuses;
}

// Builds the full property set of one interface from the current state. The result is floating, so
// a caller has to hand it on or sink it. An interface or path it does not know gives an empty
// dictionary.
GVariant* FakeBluez::properties(const std::string& path, const std::string& interface) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    auto add = [&](const char* name, GVariant* value) { g_variant_builder_add(&builder, "{sv}", name, value); };
    if (interface == "org.bluez.Adapter1") {
        add("Address", g_variant_new_string("00:1A:7D:DA:71:13"));
        add("Name", g_variant_new_string("fake-bluez"));
        add("Powered", g_variant_new_boolean(_powered));
        add("Discovering", g_variant_new_boolean(_discovering));
    } else if (DeviceState* device = byPath(path)) {
        if (interface == "org.bluez.Device1") {
            add("Address", g_variant_new_string(device->script.address.c_str()));
            // A nameless device has no Name property at all, so reading it is an error, while
            // Alias is always present and falls back to the address.
            if (!device->script.name.empty()) add("Name", g_variant_new_string(device->script.name.c_str()));
            add("Alias", g_variant_new_string(device->script.name.empty() ? device->script.address.c_str()
                                                                           : device->script.name.c_str()));
            // Listed even before a connection, so a client can pick out MIDI devices while
            // scanning.
            const gchar* uuids[] = {kMidiService, nullptr};
            add("UUIDs", g_variant_new_strv(uuids, -1));
            add("Connected", g_variant_new_boolean(device->connected));
            add("ServicesResolved", g_variant_new_boolean(device->resolved));
            add("Adapter", g_variant_new_object_path(kAdapterPath));
            add("RSSI", g_variant_new_int16(device->rssi));
        } else if (interface == "org.bluez.GattService1") {
            add("UUID", g_variant_new_string(kMidiService));
            add("Device", g_variant_new_object_path(device->path.c_str()));
            add("Primary", g_variant_new_boolean(TRUE));
        } else if (interface == "org.bluez.GattCharacteristic1") {
            add("UUID", g_variant_new_string(kMidiIo));
            add("Service", g_variant_new_object_path(device->servicePath().c_str()));
            add("Value", bytes(device->value));
            add("Notifying", g_variant_new_boolean(device->notifying));
            const gchar* flags[] = {"read", "write-without-response", "notify", nullptr};
            add("Flags", g_variant_new_strv(flags, -1));
        }
    }
    return g_variant_builder_end(&builder);
}

// The answer to GetManagedObjects. The adapter is always in it, a device only once exported, and
// its GATT objects only after a first Connect.
GVariant* FakeBluez::managedObjects() {
    GVariantBuilder objects;
    g_variant_builder_init(&objects, G_VARIANT_TYPE("a{oa{sa{sv}}}"));
    auto object = [&](const std::string& path, std::vector<const char*> interfaces) {
        GVariantBuilder ifaces;
        g_variant_builder_init(&ifaces, G_VARIANT_TYPE("a{sa{sv}}"));
        // The "@" in the format takes a finished variant as it is and takes over its floating
        // reference.
        for (const char* i : interfaces) g_variant_builder_add(&ifaces, "{s@a{sv}}", i, properties(path, i));
        g_variant_builder_add(&objects, "{o@a{sa{sv}}}", path.c_str(), g_variant_builder_end(&ifaces));
    };
    object(kAdapterPath, {"org.bluez.Adapter1"});
    for (auto& [address, device] : _devices) {
        // Devices that are scripted but not yet discovered, or that have vanished, stay hidden
        // from clients.
        if (!device->exported) continue;
        object(device->path, {"org.bluez.Device1"});
        if (device->gattExported) {
            object(device->servicePath(), {"org.bluez.GattService1"});
            object(device->charPath(), {"org.bluez.GattCharacteristic1"});
        }
    }
    return g_variant_builder_end(&objects);
}

// Sent from "/", where the object manager lives, and not from the new object's own path. The
// properties are read at this moment, so the state has to be up to date before the call.
void FakeBluez::interfacesAdded(const std::string& path, const std::vector<const char*>& interfaces,
                                const std::string&) {
    GVariantBuilder ifaces;
    g_variant_builder_init(&ifaces, G_VARIANT_TYPE("a{sa{sv}}"));
    for (const char* i : interfaces) g_variant_builder_add(&ifaces, "{s@a{sv}}", i, properties(path, i));
    g_dbus_connection_emit_signal(_bus, nullptr, "/", "org.freedesktop.DBus.ObjectManager", "InterfacesAdded",
                                  g_variant_new("(o@a{sa{sv}})", path.c_str(), g_variant_builder_end(&ifaces)),
                                  nullptr);
}

// Takes over the floating dictionary. The list of invalidated names is always empty, because each
// change carries its new value.
void FakeBluez::propertiesChanged(const std::string& path, const char* interface, GVariant* changed) {
    const gchar* none[] = {nullptr};
    g_dbus_connection_emit_signal(_bus, nullptr, path.c_str(), "org.freedesktop.DBus.Properties",
                                  "PropertiesChanged",
                                  g_variant_new("(s@a{sv}@as)", interface, changed, g_variant_new_strv(none, 0)),
                                  nullptr);
}

// Does nothing for a device already shown, so StartDiscovery can call it for all devices. The
// object is registered before it is announced, since a client may call it as soon as the signal
// arrives.
void FakeBluez::exportDevice(DeviceState& device) {
    if (device.exported) return;
    device.exported = true;
    registerObject(device.path, "org.bluez.Device1", device.script.address);
    interfacesAdded(device.path, {"org.bluez.Device1"}, device.script.address);
    if (device.gattExported) {
        // Cleared because exportGatt() returns early while it is set. This is the case of a device
        // that was connected once, vanished and came back: its GATT objects are registered and
        // announced again.
        device.gattExported = false;
        exportGatt(device);
    }
}

// Withdraws all of the device's objects, then announces the removals from the characteristic up to
// the device, so no child is left below a removed parent.
void FakeBluez::unexportDevice(DeviceState& device) {
    if (!device.exported) return;
    device.exported = false;
    for (guint id : _deviceRegistrations[device.script.address]) g_dbus_connection_unregister_object(_bus, id);
    _deviceRegistrations.erase(device.script.address);
    auto removed = [&](const std::string& path, const char* interface) {
        const gchar* list[] = {interface, nullptr};
        g_dbus_connection_emit_signal(_bus, nullptr, "/", "org.freedesktop.DBus.ObjectManager", "InterfacesRemoved",
                                      g_variant_new("(o@as)", path.c_str(), g_variant_new_strv(list, -1)), nullptr);
    };
    // The flag is read but not cleared, so the next exportDevice() restores these objects.
    if (device.gattExported) {
        removed(device.charPath(), "org.bluez.GattCharacteristic1");
        removed(device.servicePath(), "org.bluez.GattService1");
    }
    removed(device.path, "org.bluez.Device1");
}

// Runs once per export; a reconnect finds the objects still there. Both are registered before
// either is announced, and the service is announced before the characteristic that refers to it.
void FakeBluez::exportGatt(DeviceState& device) {
    if (device.gattExported) return;
    device.gattExported = true;
    registerObject(device.servicePath(), "org.bluez.GattService1", device.script.address);
    registerObject(device.charPath(), "org.bluez.GattCharacteristic1", device.script.address);
    interfacesAdded(device.servicePath(), {"org.bluez.GattService1"}, device.script.address);
    interfacesAdded(device.charPath(), {"org.bluez.GattCharacteristic1"}, device.script.address);
}

// Shows the device for the first time, or acts as a further advertisement from one already shown.
void FakeBluez::appear(const std::string& address) {
    DeviceState* device = find(address);
    if (!device) return;
    if (!device->exported) {
        exportDevice(*device);
        return;
    }
    // Alternates between -60 and -58, so each repeat carries a real change: the first sends -58,
    // the second -60.
    device->rssi = static_cast<std::int16_t>(device->rssi == -60 ? -58 : -60);
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "RSSI", g_variant_new_int16(device->rssi));
    propertiesChanged(device->path, "org.bluez.Device1", g_variant_builder_end(&changed));
}

// Does nothing without a link. All flags are cleared before the first signal, so a client that
// reads properties in response sees the finished state. The GATT objects remain exported.
void FakeBluez::dropLink(const std::string& address) {
    DeviceState* device = find(address);
    if (!device || !device->connected) return;
    device->connected = false;
    device->resolved = false;
    if (device->notifying) {
        device->notifying = false;
        GVariantBuilder c;
        g_variant_builder_init(&c, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&c, "{sv}", "Notifying", g_variant_new_boolean(FALSE));
        propertiesChanged(device->charPath(), "org.bluez.GattCharacteristic1", g_variant_builder_end(&c));
    }
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    // Both go in one signal, so a client does not see a device that is disconnected but still
    // resolved.
    g_variant_builder_add(&changed, "{sv}", "ServicesResolved", g_variant_new_boolean(FALSE));
    g_variant_builder_add(&changed, "{sv}", "Connected", g_variant_new_boolean(FALSE));
    propertiesChanged(device->path, "org.bluez.Device1", g_variant_builder_end(&changed));
}

// The link is dropped first, so clients are told of the disconnection while the object still
// exists. The state is kept, so appear() or the next StartDiscovery can bring the device back with
// its connect count intact.
void FakeBluez::vanish(const std::string& address) {
    DeviceState* device = find(address);
    if (!device) return;
    dropLink(address);
    unexportDevice(*device);
}

// Delivers a packet as a change of Value, which is how BlueZ passes on notifications. Without
// StartNotify it returns false and leaves the stored value as it was. Equal packets in a row are
// each sent.
bool FakeBluez::sendPacket(const std::string& address, const std::vector<std::uint8_t>& packet) {
    DeviceState* device = find(address);
    if (!device || !device->notifying) return false;
    device->value = packet;
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "Value", bytes(packet));
    propertiesChanged(device->charPath(), "org.bluez.GattCharacteristic1", g_variant_builder_end(&changed));
    return true;
}

// The first two bytes are the MIDI packet's header and timestamp, both with zero time bits.
// Channels count from 0, and the masks wrap larger numbers: note 60, velocity 100, channel 0 gives
// 80 80 90 3C 64 in hex, and channel 16 becomes 0.
bool FakeBluez::sendNote(const std::string& address, int note, int velocity, int channel) {
    return sendPacket(address, {0x80, 0x80, static_cast<std::uint8_t>(0x90 | (channel & 0x0F)),
                                static_cast<std::uint8_t>(note & 0x7F), static_cast<std::uint8_t>(velocity & 0x7F)});
}

// Same layout with the control change status: controller 64, value 127, channel 1 gives 80 80 B1
// 40 7F in hex.
bool FakeBluez::sendControl(const std::string& address, int controller, int value, int channel) {
    return sendPacket(address, {0x80, 0x80, static_cast<std::uint8_t>(0xB0 | (channel & 0x0F)),
                                static_cast<std::uint8_t>(controller & 0x7F), static_cast<std::uint8_t>(value & 0x7F)});
}

bool FakeBluez::connected(const std::string& address) const {
    const DeviceState* device = find(address);
    return device && device->connected;
}

bool FakeBluez::notifying(const std::string& address) const {
    const DeviceState* device = find(address);
    return device && device->notifying;
}

// Counts every Connect call, including refused ones and those made while already connected. An
// unknown address gives 0.
int FakeBluez::connectCalls(const std::string& address) const {
    const DeviceState* device = find(address);
    return device ? device->connectCalls : 0;
}

void FakeBluez::onMethod(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
                         const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    static_cast<FakeBluez*>(self)->method(path, interface, method, parameters, invocation);
}

// Builds the whole set and picks one value out of it. The set arrives floating, so it is sunk and
// then released; the value has its own reference, which GDBus takes over. A null return has to
// come with an error set.
GVariant* FakeBluez::onGetProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
                                   const gchar* property, GError** error, gpointer self) {
    GVariant* all = static_cast<FakeBluez*>(self)->properties(path, interface);
    g_variant_ref_sink(all);
    GVariant* value = g_variant_lookup_value(all, property, nullptr);
    g_variant_unref(all);
    if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No such property %s", property);
    return value;
}

// Every path through here has to answer the invocation exactly once, because answering also gives
// up the reference to it.
void FakeBluez::method(const std::string& path, const std::string& interface, const std::string& name,
                       GVariant*, GDBusMethodInvocation* invocation) {
    // Logged before any check, so refused calls are in the list too. Connect on a device is kept
    // as "Device1.Connect" followed by a space and its path.
    _calls.push_back(interface.substr(interface.rfind('.') + 1) + "." + name + " " + path);
    auto ok = [&] { g_dbus_method_invocation_return_value(invocation, nullptr); };
    auto fail = [&](const char* error, const char* message) {
        g_dbus_method_invocation_return_dbus_error(invocation, error, message);
    };
    // Only sends the signal; the matching field has to be set by the caller beforehand.
    auto flag = [&](const std::string& objectPath, const char* iface, const char* property, bool value) {
        GVariantBuilder changed;
        g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&changed, "{sv}", property, g_variant_new_boolean(value));
        propertiesChanged(objectPath, iface, g_variant_builder_end(&changed));
    };
    if (interface == "org.freedesktop.DBus.ObjectManager") {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(@a{oa{sa{sv}}})", managedObjects()));
        return;
    }
    if (interface == "org.bluez.Adapter1") {
        if (name == "StartDiscovery") {
            if (!_powered) return fail("org.bluez.Error.NotReady", "Resource Not Ready");
            _discovering = true;
            // Answered before the signals, so the client sees its call succeed before the devices
            // arrive.
            ok();
            flag(kAdapterPath, "org.bluez.Adapter1", "Discovering", true);
            // Exports every scripted device that is not shown, including ones that vanished
            // earlier.
            for (auto& [address, device] : _devices) exportDevice(*device);
            return;
        }
        if (name == "StopDiscovery") {
            if (!_discovering) return fail("org.bluez.Error.Failed", "No discovery started");
            // Only the flag changes; devices already found stay exported.
            _discovering = false;
            ok();
            flag(kAdapterPath, "org.bluez.Adapter1", "Discovering", false);
            return;
        }
        if (name == "SetDiscoveryFilter") return ok();
        return fail("org.bluez.Error.NotSupported", "Not supported by the fake");
    }
    // Resolves GATT paths as well, so the characteristic calls below get their device in the same
    // way.
    DeviceState* device = byPath(path);
    if (!device) return fail("org.freedesktop.DBus.Error.UnknownObject", "No such object");
    if (interface == "org.bluez.Device1") {
        if (name == "Connect") {
            // Comes before the refusal, so a test can count the retries against a device that
            // refuses.
            ++device->connectCalls;
            if (device->script.refusesConnect) return fail("org.bluez.Error.Failed", "le-connection-abort-by-local");
            if (!device->connected) {
                // The order matters to clients: Connected, then the GATT objects, then
                // ServicesResolved, and last the reply. A client that waits for ServicesResolved
                // finds the characteristic already there. A second Connect on a live link just
                // succeeds, with no signals.
                device->connected = true;
                flag(device->path, "org.bluez.Device1", "Connected", true);
                exportGatt(*device);
                device->resolved = true;
                flag(device->path, "org.bluez.Device1", "ServicesResolved", true);
            }
            return ok();
        }
        if (name == "Disconnect") {
            // Replies first, so the caller has its answer before the signals of the dropped link.
            // Without a link it still succeeds, and dropLink() sends nothing.
            ok();
            dropLink(device->script.address);
            return;
        }
    }
    if (interface == "org.bluez.GattCharacteristic1") {
        if (name == "StartNotify") {
            if (!device->connected) return fail("org.bluez.Error.NotConnected", "Not Connected");
            // From here on sendPacket() delivers, until StopNotify or a dropped link clears the
            // flag.
            device->notifying = true;
            ok();
            flag(device->charPath(), "org.bluez.GattCharacteristic1", "Notifying", true);
            return;
        }
        if (name == "StopNotify") {
            device->notifying = false;
            ok();
            flag(device->charPath(), "org.bluez.GattCharacteristic1", "Notifying", false);
            return;
        }
        if (name == "ReadValue") {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ay)", bytes(device->value)));
            return;
        }
    }
    // Reached by a method of a device's interfaces that no branch above handles; answering with an
    // error keeps the caller from waiting for its timeout.
    fail("org.bluez.Error.NotSupported", "Not supported by the fake");
}

}  // namespace bramet::fake
