/*
 * Asks the system for the host name and passes it through a filter that drops unusable names.
 */
#include "core/utils/device_name.hpp"

#include "core/text/text.hpp"

#include <climits>

#include <unistd.h>

namespace bramet {

std::optional<std::string> deviceNameFromHostName(std::string_view hostName) {
    std::string trimmed = text::trim(hostName);
    if (trimmed.empty() || trimmed == "localhost") return std::nullopt;
    return trimmed;
}

std::optional<std::string> readPlatformDeviceName() {
    char buffer[HOST_NAME_MAX + 1] = {};
    // Withholding the last byte keeps the zeroed buffer terminated even if the name fills the
    // rest.
    if (gethostname(buffer, sizeof buffer - 1) != 0) return std::nullopt;
    return deviceNameFromHostName(buffer);
}

}  // namespace bramet
