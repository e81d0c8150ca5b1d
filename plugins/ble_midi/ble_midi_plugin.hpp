#pragma once

// Bluetooth MIDI pedals on the channel "app.bramet/midi_ble", through BlueZ
// over D-Bus (the system bus; BRAMET_BLUEZ_BUS=session points it at the
// session bus, where tools/bramet-fake-bluez serves, and any other value
// turns Bluetooth MIDI off):
// - "isSupported": a powered org.bluez.Adapter1 exists.
// - "choose" {"language"}: LE discovery for the MIDI service and a modal
//   chooser over the window listing the pedals found; answers {"address",
//   "name"}, or nothing on Cancel.
// - "connect" address: Device1.Connect, services resolved, StartNotify on
//   the MIDI I/O characteristic; true once notifying. Its notifications are
//   BLE-MIDI packets, decoded and sent to the app as "onMidi" on
//   "app.bramet/midi" with the pedal's name, like a USB pedal's bytes.
// - "disconnect", "observe", "unobserve", "prune" (drops this side's state
//   for pedals not listed; never removes a device from BlueZ).
// - To the app: "onAppeared" when an observed pedal comes into range,
//   "onDisconnected" when a pedal's link drops.
// Every D-Bus call is asynchronous with a time limit. Signals count only
// from the bus name's current owner. Names and packets from the radio are
// untrusted: names are made valid UTF-8, cut and shown as plain text; the
// packet decoder is total. Main thread only.

#include <string>

#include "engine/plugin_registry.hpp"

namespace bramet::plugins {

inline constexpr const char* kBleMidiPluginName = "BleMidiPlugin";
inline constexpr const char* kBleMidiPluginChannel = "app.bramet/midi_ble";

void bleMidiPluginRegisterWithRegistrar(engine::PluginRegistrar& registrar);

// A name from the radio as it may be shown: valid UTF-8 without control
// characters, at most 40 characters (cut with "…").
std::string bleMidiDisplayName(const std::string& raw);

}  // namespace bramet::plugins
