#pragma once

// A stand-in for BlueZ on a D-Bus connection it is given: the object manager
// at "/", one adapter "/org/bluez/hci0", scripted LE devices advertising the
// MIDI service, and per device one GATT characteristic, the MIDI I/O one,
// whose notifications carry BLE-MIDI packets. Scripted: a device may appear
// only once discovery starts, refuse to connect, drop its link, come back,
// and send notes and controller changes. For tests (on a private bus) and
// for trying Bluetooth pedals by hand (tools/bramet-fake-bluez). Runs on the
// thread-default main context of its creator; not thread-safe.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gio/gio.h>

namespace bramet::fake {

class FakeBluez {
public:
    struct Device {
        std::string address;               // "C0:FF:EE:00:00:01"
        std::string name;
        bool appearsOnDiscovery = true;    // else there from the start (a pedal paired before)
        bool refusesConnect = false;
    };

    // Takes a reference on `bus`; asks for the name "org.bluez" on it.
    explicit FakeBluez(GDBusConnection* bus, bool adapterPowered = true);
    ~FakeBluez();
    FakeBluez(const FakeBluez&) = delete;
    FakeBluez& operator=(const FakeBluez&) = delete;

    // The name is ours: clients may call.
    bool ready() const { return _ready; }
    // Failed to get the name (another BlueZ on that bus).
    bool failed() const { return _failed; }

    void addDevice(Device device);
    void setRefusesConnect(const std::string& address, bool refuses);
    // Into range: exported (InterfacesAdded), or, when there, an RSSI change.
    void appear(const std::string& address);
    // Out of range: the link drops and the object goes (InterfacesRemoved).
    void vanish(const std::string& address);
    // The link drops: Connected, ServicesResolved and Notifying go false.
    void dropLink(const std::string& address);
    // A notification of the MIDI characteristic, when notifying; false when not.
    bool sendPacket(const std::string& address, const std::vector<std::uint8_t>& packet);
    bool sendNote(const std::string& address, int note, int velocity = 100, int channel = 0);
    bool sendControl(const std::string& address, int controller, int value, int channel = 0);

    bool discovering() const { return _discovering; }
    bool connected(const std::string& address) const;
    bool notifying(const std::string& address) const;
    int connectCalls(const std::string& address) const;
    // Every method called, as "Interface.Method path", in order.
    const std::vector<std::string>& calls() const { return _calls; }

    static std::string devicePath(const std::string& address);

private:
    struct DeviceState;
    struct Registration;

    void exportDevice(DeviceState& device);
    void unexportDevice(DeviceState& device);
    void exportGatt(DeviceState& device);
    void registerObject(const std::string& path, const char* interface, const std::string& owner);
    void propertiesChanged(const std::string& path, const char* interface, GVariant* changed);
    void interfacesAdded(const std::string& path, const std::vector<const char*>& interfaces, const std::string& owner);
    GVariant* properties(const std::string& path, const std::string& interface);
    GVariant* managedObjects();
    DeviceState* find(const std::string& address);
    DeviceState* byPath(const std::string& path);
    const DeviceState* find(const std::string& address) const;

    static void onMethod(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                         const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                         gpointer self);
    static GVariant* onGetProperty(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                                   const gchar* property, GError** error, gpointer self);
    void method(const std::string& path, const std::string& interface, const std::string& method,
                GVariant* parameters, GDBusMethodInvocation* invocation);

    GDBusConnection* _bus;
    GDBusNodeInfo* _node = nullptr;
    guint _nameId = 0;
    bool _ready = false;
    bool _failed = false;
    bool _powered;
    bool _discovering = false;
    std::map<std::string, std::unique_ptr<DeviceState>> _devices;  // by address
    std::vector<guint> _registrations;
    std::map<std::string, std::vector<guint>> _deviceRegistrations;  // by address
    std::vector<std::string> _calls;
};

}  // namespace bramet::fake
