#pragma once

// The app's platform channels over the engine view's plugin registry, so
// calls reach the runner's plugins. The view may go before the app's last
// call (a player released while the root scope closes): such a call gets
// "not implemented". Main thread only.

#include <memory>

#include "core/platform/platform_channels.hpp"

namespace bramet {

namespace engine {
class EngineView;
}

std::shared_ptr<PlatformChannels> viewChannels(engine::EngineView& view);

}  // namespace bramet
