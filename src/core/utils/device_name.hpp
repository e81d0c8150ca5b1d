#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

// The host name as a device name: trimmed; none when empty or "localhost".
std::optional<std::string> deviceNameFromHostName(std::string_view hostName);

// This computer's name for device identity and feedback; never throws.
std::optional<std::string> readPlatformDeviceName();

}  // namespace bramet
