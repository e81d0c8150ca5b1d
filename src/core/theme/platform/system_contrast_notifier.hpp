#pragma once

// The desktop's contrast level, 0..1, or none when the platform does not say.
// Asked on "app.bramet/contrast" at start and on every resume; the platform may
// also push "onContrastChanged". This runner has no native side for the
// channel, so the level stays none and "system" contrast means standard.
// Main thread only.

#include <memory>
#include <optional>
#include <nlohmann/json_fwd.hpp>

#include "core/providers/observable.hpp"

namespace bramet {

class PlatformChannels;
namespace engine {
struct MethodCall;
struct MethodResponse;
}  // namespace engine

class SystemContrastNotifier {
public:
    static constexpr const char* kChannel = "app.bramet/contrast";

    // Starts a first refresh at once.
    explicit SystemContrastNotifier(const PlatformChannels& channels);
    ~SystemContrastNotifier();
    SystemContrastNotifier(const SystemContrastNotifier&) = delete;
    SystemContrastNotifier& operator=(const SystemContrastNotifier&) = delete;

    Observable<std::optional<double>>& level() { return _level; }

    // Asks the platform again (start-up and every resume).
    void refresh();

    // A call from the platform; the answer is always "no value".
    engine::MethodResponse handlePlatformCall(const engine::MethodCall& call);

    // A number clamped to 0..1; anything else (none, text) is none.
    static std::optional<double> levelFrom(const nlohmann::json& value);

private:
    const PlatformChannels& _channels;
    Observable<std::optional<double>> _level;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
