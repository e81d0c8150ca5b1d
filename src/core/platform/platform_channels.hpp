#pragma once

// The app's way to call the desktop side (the runner's plugins) by channel
// name. Start-up gives the view's plugin registry; a scope without one (tests,
// the example-song scope) answers every call "not implemented", which callers
// treat as the platform having no answer. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "core/providers/provider_scope.hpp"
#include "engine/method_call.hpp"

namespace bramet {

class PlatformChannels {
public:
    using Invoke = std::function<void(const std::string& channel, engine::MethodCall call, engine::MethodReply reply)>;

    PlatformChannels() = default;
    explicit PlatformChannels(Invoke invoke) : _invoke(std::move(invoke)) {}

    // The reply runs exactly once, on the main thread (maybe before this returns).
    void invoke(const std::string& channel, engine::MethodCall call, engine::MethodReply reply) const {
        if (!_invoke) {
            reply(engine::MethodResponse::notImplemented());
            return;
        }
        _invoke(channel, std::move(call), std::move(reply));
    }

private:
    Invoke _invoke;
};

inline const Provider<PlatformChannels> platformChannelsProvider{
    "platformChannels", [](ProviderScope&) { return std::make_shared<PlatformChannels>(); }};

}  // namespace bramet
