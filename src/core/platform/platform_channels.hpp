#pragma once

// The app's way to call the desktop side (the runner's plugins) by channel
// name. Start-up gives the view's plugin registry; a scope without one (tests,
// the example-song scope) answers every call "not implemented", which callers
// treat as the platform having no answer. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/providers/provider_scope.hpp"
#include "engine/method_call.hpp"

namespace bramet {

class PlatformChannels {
public:
    using Invoke = std::function<void(const std::string& channel, engine::MethodCall call, engine::MethodReply reply)>;
    // Installs (or, with an empty handler, removes) the app's handler of
    // platform-to-app calls on a channel.
    using SetIncoming = std::function<void(const std::string& channel, engine::MethodHandler handler)>;

    PlatformChannels() = default;
    explicit PlatformChannels(Invoke invoke, SetIncoming setIncoming = {})
        : _invoke(std::move(invoke)), _setIncoming(std::move(setIncoming)) {}

    // Calls from the platform on `channel` go to `handler` (empty: removed).
    // Without a platform side the handler is kept here, so tests can play
    // the platform through deliverIncoming.
    void setIncomingHandler(const std::string& channel, engine::MethodHandler handler) {
        if (_setIncoming) {
            _setIncoming(channel, std::move(handler));
            return;
        }
        if (handler) {
            _incoming[channel] = std::make_shared<engine::MethodHandler>(std::move(handler));
        } else {
            _incoming.erase(channel);
        }
    }
    // A platform call to the app, for a scope without a platform side; true
    // when a handler took it.
    bool deliverIncoming(const std::string& channel, engine::MethodCall call, engine::MethodReply reply = {}) {
        auto it = _incoming.find(channel);
        if (it == _incoming.end()) return false;
        auto handler = it->second;
        (*handler)(call, reply ? std::move(reply) : [](engine::MethodResponse) {});
        return true;
    }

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
    SetIncoming _setIncoming;
    std::map<std::string, std::shared_ptr<engine::MethodHandler>> _incoming;
};

inline const Provider<PlatformChannels> platformChannelsProvider{
    "platformChannels", [](ProviderScope&) { return std::make_shared<PlatformChannels>(); }};

}  // namespace bramet
