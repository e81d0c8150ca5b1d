#pragma once

// Asks the platform ("app.bramet/keyboard") which device sent the last key,
// whether a hardware keyboard is attached, and to open the keyboard
// settings. Never fails towards its callers: no answer is none or false,
// after one debug line. Main thread only.

#include <functional>
#include <optional>

#include "core/platform/platform_channels.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/pedals/domain/key_device.hpp"

namespace bramet {

inline constexpr const char* kKeyboardChannel = "app.bramet/keyboard";

class PhysicalKeyboard {
public:
    explicit PhysicalKeyboard(PlatformChannels& channels) : _channels(channels) {}

    // The answer comes on the main loop, maybe before this returns.
    void lastKeyDevice(std::function<void(std::optional<KeyDevice>)> done) const;
    void isConnected(std::function<void(bool)> done) const;
    void openSettings(std::function<void(bool)> done) const;

    // The device in a platform answer, or none (no map, no or empty id).
    static std::optional<KeyDevice> deviceOf(const nlohmann::json& answer);

private:
    PlatformChannels& _channels;
};

extern const Provider<PhysicalKeyboard> physicalKeyboardProvider;

}  // namespace bramet
