#pragma once

#include "engine/plugin_registry.hpp"

namespace bramet::runner {

// Registers the platform plugins with the view's registry, in a fixed order:
// audio player, system colours, file chooser, secure key store, printing,
// URL launcher, web view, MIDI, Bluetooth MIDI, keyboard.
void registerPlugins(engine::PluginRegistry& registry);

}  // namespace bramet::runner
