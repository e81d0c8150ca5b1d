#pragma once

// Opens a song's source address in the browser through the desktop's URL
// launcher. Only web addresses (http, https) are opened; a launch that
// fails is logged and nothing else happens. Main thread only.

#include <string>

#include "core/platform/platform_channels.hpp"

namespace bramet {

// Answers whether the address was handed to the launcher.
bool openSourceLink(const PlatformChannels& channels, const std::string& url);

}  // namespace bramet
