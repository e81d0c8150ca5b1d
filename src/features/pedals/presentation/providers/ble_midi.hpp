#pragma once

// The app's one client of the Bluetooth MIDI channel "app.bramet/midi_ble".
// No call ever fails towards its caller: a platform error, or no platform
// side at all, gives the call's fallback (false, nothing, none) after one
// debug line. The platform tells of pedals coming into range ("onAppeared")
// and of lost links ("onDisconnected") through two signals. Created on first
// use and never disposed. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include <sigc++/signal.h>

#include "core/platform/platform_channels.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"
#include "features/pedals/domain/ble_midi_pedal.hpp"

namespace bramet {

class TimerSource;

inline constexpr const char* kBleMidiChannel = "app.bramet/midi_ble";

class BleMidi {
public:
    BleMidi(PlatformChannels& channels, TimerSource& timers);
    ~BleMidi();
    BleMidi(const BleMidi&) = delete;
    BleMidi& operator=(const BleMidi&) = delete;

    Task<bool> isSupported();
    // False also when no answer comes within 20 seconds.
    Task<bool> connect(std::string address);
    Task<void> disconnect(std::string address);
    Task<void> observe(std::vector<std::string> addresses);
    Task<void> unobserve(std::vector<std::string> addresses);
    // The complete remembered list: the platform keeps nothing for others.
    Task<void> prune(std::vector<std::string> addresses);
    // The platform's chooser, in the app's language ("en", "es", "it"); none
    // when the user cancels or the answer names no address.
    Task<std::optional<BleMidiPedal>> choose(std::string language);

    sigc::signal<void(const std::string&)>& appearances() { return _appearances; }
    sigc::signal<void(const std::string&)>& disconnections() { return _disconnections; }

    // A platform-to-app call; public for tests.
    engine::MethodResponse receive(const engine::MethodCall& call);

private:
    // The answer's value, or null after the failure's debug line.
    Task<nlohmann::json> call(std::string method, nlohmann::json argument);

    PlatformChannels& _channels;
    TimerSource& _timers;
    sigc::signal<void(const std::string&)> _appearances;
    sigc::signal<void(const std::string&)> _disconnections;
    std::shared_ptr<BleMidi*> _self;
};

extern const Provider<BleMidi> bleMidiProvider;

}  // namespace bramet
