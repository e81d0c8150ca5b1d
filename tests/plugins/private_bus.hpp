#pragma once

// A private D-Bus session for one test, standing in for the system bus: the
// stand-in BlueZ serves on it and the Bluetooth plugin is pointed at it
// (BRAMET_BLUEZ_BUS=session). GLib's test bus clears the display and session
// variables of the whole process when it comes up; they are put back when it
// goes, for the other tests of the binary (the keyring, web views).

#include <gio/gio.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace bramet::test {

class PrivateBus {
public:
    PrivateBus() {
        for (const char* name : {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "DBUS_STARTER_ADDRESS",
                                 "DBUS_STARTER_BUS_TYPE", "XDG_RUNTIME_DIR"}) {
            if (const char* value = std::getenv(name)) _saved.emplace_back(name, value);
        }
        _bus = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(_bus);
        for (const auto& [name, value] : _saved) {
            if (name == "DISPLAY" || name == "XDG_RUNTIME_DIR") setenv(name.c_str(), value.c_str(), 1);
        }
        setenv("BRAMET_BLUEZ_BUS", "session", 1);
    }
    ~PrivateBus() {
        g_test_dbus_down(_bus);
        g_object_unref(_bus);
        for (const auto& [name, value] : _saved) setenv(name.c_str(), value.c_str(), 1);
        setenv("BRAMET_BLUEZ_BUS", "off", 1);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const char* address() const { return g_test_dbus_get_bus_address(_bus); }
    // A new client connection to the bus (null when it fails); the caller unrefs it.
    GDBusConnection* connect() const {
        return g_dbus_connection_new_for_address_sync(
            address(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    }

private:
    GTestDBus* _bus = nullptr;
    std::vector<std::pair<std::string, std::string>> _saved;
};

}  // namespace bramet::test
