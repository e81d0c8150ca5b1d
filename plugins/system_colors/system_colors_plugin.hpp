#pragma once

#include "engine/plugin_registry.hpp"

#include <optional>
#include <string>

namespace bramet::plugins {

inline constexpr const char* kSystemColorsPluginName = "SystemColorsPlugin";
inline constexpr const char* kSystemColorsChannel = "bramet/system_colors";

// The system accent colour. Calls (channel bramet/system_colors):
//   getAccentColor -> {"color": "#rrggbb" or null, "source": "portal" | "gtk" | null}
// The desktop's settings portal is asked first (without starting it, and with
// a time limit); when it has no accent colour, the GTK theme's selection
// colour stands in.
void systemColorsPluginRegisterWithRegistrar(engine::PluginRegistrar& registrar);

// The portal's accent colour (three channels, 0..1) as "#rrggbb"; none when a
// channel is outside 0..1, which is how the portal says "no accent colour".
std::optional<std::string> accentFromPortal(double red, double green, double blue);

}  // namespace bramet::plugins
