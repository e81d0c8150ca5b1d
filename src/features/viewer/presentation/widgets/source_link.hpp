#pragma once

// Opens a song's source address in the browser through the desktop's URL
// launcher. Only web addresses (http, https) are opened; a launch that
// fails is logged and `failed` runs (the page says so). Main thread only.

#include <functional>
#include <string>

#include "core/platform/platform_channels.hpp"

namespace bramet {

// Answers whether the address was handed to the launcher.
bool openSourceLink(const PlatformChannels& channels, const std::string& url, std::function<void()> failed = {});

}  // namespace bramet
