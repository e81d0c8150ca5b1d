#pragma once

// The keyboard on the channel "app.bramet/keyboard". "lastKeyDevice" names
// the device that sent the last key press GTK delivered to any window
// ({"id": "gdk:" and vendor:product, or "gdk:" and the device's name when the
// system gives no ids; "name": the device's name}), or null before the first
// key or for a key that came with no device (a synthesized one), so that a
// foot pedal acting as a keyboard is told apart from the computer's own.
// "hasHardKeyboard" and "openKeyboardSettings" are not answered: a desktop
// always has a keyboard, and the hint they serve is about a phone's on-screen
// keyboard. The seat's own keyboard and the X server's virtual test
// keyboards (XTEST) are marked {"main": true}: no pedal ever comes through
// them. Main thread only.

#include <nlohmann/json.hpp>

#include "engine/plugin_registry.hpp"

namespace bramet::plugins {

inline constexpr const char* kKeyboardPluginName = "KeyboardPlugin";
inline constexpr const char* kKeyboardPluginChannel = "app.bramet/keyboard";

void keyboardPluginRegisterWithRegistrar(engine::PluginRegistrar& registrar);

// The answer for a device with these properties (each may be null); null
// when there is neither a name nor both ids. `main`: the main keyboard.
nlohmann::json keyDeviceAnswer(const char* name, const char* vendorId, const char* productId, bool main = false);
// Whether a device is the main keyboard rather than one a pedal could be:
// the seat's keyboard itself, or a virtual test keyboard of the X server.
bool isMainKeyboard(const char* name, bool seatDevice);

}  // namespace bramet::plugins
