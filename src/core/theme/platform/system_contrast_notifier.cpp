/*
 * Keeps the last contrast level the platform gave, fetched by refresh or pushed through
 * handlePlatformCall; both paths put the value through levelFrom. A failed request leaves the
 * level as it was, while an answer that is not a usable number clears it. The shared alive flag
 * makes answers that come after destruction do nothing.
 */
#include "core/theme/platform/system_contrast_notifier.hpp"

#include <algorithm>
#include <cmath>

#include "core/logging/app_logger.hpp"
#include "core/platform/platform_channels.hpp"

namespace bramet {

SystemContrastNotifier::SystemContrastNotifier(const PlatformChannels& channels) : _channels(channels) { refresh(); }

SystemContrastNotifier::~SystemContrastNotifier() { *_alive = false; }

std::optional<double> SystemContrastNotifier::levelFrom(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    const double level = value.get<double>();
    // clamp would pass NaN through, and infinity is not a usable level either. Finite values are
    // limited: 1.4 becomes 1 and -0.5 becomes 0.
    if (!std::isfinite(level)) return std::nullopt;
    return std::clamp(level, 0.0, 1.0);
}

void SystemContrastNotifier::refresh() {
    _channels.invoke(kChannel, engine::MethodCall{"getContrast", nullptr},
                     [this, alive = _alive](engine::MethodResponse response) {
                         if (!*alive) return;
                         if (!response.isSuccess()) {
                             const std::string error = response.kind == engine::MethodResponse::Kind::notImplemented
                                                           ? std::string("MissingPluginException(") + kChannel + ")"
                                                           : response.errorCode + ": " + response.errorMessage;
                             AppLogger::debug("Contrasto di sistema non disponibile: " + error);
                             return;
                         }
                         _level.set(levelFrom(response.value));
                     });
}

engine::MethodResponse SystemContrastNotifier::handlePlatformCall(const engine::MethodCall& call) {
    // Other method names are ignored but still answered with success.
    if (call.method == "onContrastChanged") _level.set(levelFrom(call.arguments));
    return engine::MethodResponse::success();
}

}  // namespace bramet
