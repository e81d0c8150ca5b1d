/*
 * Asks the platform for the accent colour and publishes it through _color, with an error or an
 * unusable answer published as none. ensureRead sends one request and then does nothing until
 * forget clears _asked. Each request carries a number from _generation, which forget also raises,
 * so an answer that arrives after a forget is dropped.
 */
#include "core/theme/platform/system_accent_color.hpp"

#include <cctype>
#include <cstdlib>

#include "core/logging/app_logger.hpp"
#include "core/platform/platform_channels.hpp"

namespace bramet {

SystemAccentColor::SystemAccentColor(const PlatformChannels& channels) : _channels(channels) {}

SystemAccentColor::~SystemAccentColor() { *_alive = false; }

std::optional<color::Argb> SystemAccentColor::parseHex(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    for (std::size_t i = 1; i < text.size(); ++i) {
        // strtoul alone would also take leading spaces or a sign, so each character is checked
        // first; "#3584e4" gives 0xFF3584E4.
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    }
    return 0xFF000000u | static_cast<color::Argb>(std::strtoul(text.c_str() + 1, nullptr, 16));
}

void SystemAccentColor::ensureRead() {
    if (_asked) return;
    _asked = true;
    _loading = true;
    const unsigned generation = ++_generation;
    _channels.invoke(kChannel, engine::MethodCall{"getAccentColor", nullptr},
                     [this, alive = _alive, generation](engine::MethodResponse response) {
                         // alive is read first: once the owner is gone, _generation may not be
                         // touched. The lambda's own shared copy keeps the flag readable.
                         if (!*alive || generation != _generation) return;
                         _loading = false;
                         if (!response.isSuccess()) {
                             AppLogger::debug("Colore di sistema non disponibile: " +
                                              (response.errorMessage.empty() ? std::string("no answer")
                                                                             : response.errorMessage));
                             _color.set(std::nullopt);
                             return;
                         }
                         const nlohmann::json& value = response.value;
                         _color.set(value.is_object() && value.contains("color") ? parseHex(value["color"])
                                                                                  : std::nullopt);
                     });
}

void SystemAccentColor::forget() {
    _asked = false;
    ++_generation;
}

}  // namespace bramet
