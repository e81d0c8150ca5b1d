#pragma once

#include "engine/plugin_registry.hpp"

#include <string_view>

namespace bramet::plugins {

inline constexpr const char* kUrlLauncherPluginName = "UrlLauncherPlugin";
inline constexpr const char* kUrlLauncherChannel = "bramet/url_launcher";

// Opens web links in the user's default browser through GIO.
// Calls (channel bramet/url_launcher):
//   canLaunch {url} -> bool: a web link and a handler for its scheme
//   launch {url} -> true once the handler was started
// Only http and https links with a host are opened: anything else (file:,
// javascript:, custom schemes) would let data from outside run programs.
void urlLauncherPluginRegisterWithRegistrar(engine::PluginRegistrar& registrar);

bool isWebLink(std::string_view url);

}  // namespace bramet::plugins
