#pragma once

// The desktop's accent colour for the "system" palette, read through the
// system-colours plugin (the settings portal, else the GTK theme's selection
// colour) with the plugin's time limit. Read on first use and again after
// every resume (forget() drops the value). Main thread only.

#include <memory>
#include <optional>
#include <nlohmann/json_fwd.hpp>

#include "core/providers/observable.hpp"
#include "core/theme/color/color_utils.hpp"

namespace bramet {

class PlatformChannels;

class SystemAccentColor {
public:
    static constexpr const char* kChannel = "bramet/system_colors";

    explicit SystemAccentColor(const PlatformChannels& channels);
    ~SystemAccentColor();
    SystemAccentColor(const SystemAccentColor&) = delete;
    SystemAccentColor& operator=(const SystemAccentColor&) = delete;

    // None while loading or when the desktop gives none.
    Observable<std::optional<color::Argb>>& color() { return _color; }
    bool isLoading() const { return _loading; }

    // Asks the platform (once per forget()).
    void ensureRead();
    // The next ensureRead() asks again; the last colour stays until then.
    void forget();

    // "#rrggbb" -> opaque colour; anything else is none.
    static std::optional<color::Argb> parseHex(const nlohmann::json& value);

private:
    const PlatformChannels& _channels;
    Observable<std::optional<color::Argb>> _color;
    bool _asked = false;
    bool _loading = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    unsigned _generation = 0;
};

}  // namespace bramet
