/*
 * Routes calls both ways between the app and its plugins by channel name: invokeMethod looks up a
 * plugin's handler in _channels, invokeApp an app handler in _appHandlers. Plugins fill the first
 * map through a PluginRegistrar, which holds a plain reference, so the registry must outlive its
 * registrars. Both directions wrap the caller's reply so that it runs at most once, and turn a
 * missing handler or a std::exception into a response.
 */
#include "engine/plugin_registry.hpp"

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <exception>

namespace bramet::engine {

PluginRegistrar::PluginRegistrar(PluginRegistry& registry, std::string pluginName)
    : _registry(registry), _pluginName(std::move(pluginName)) {}

Gtk::Widget* PluginRegistrar::view() const { return _registry.view(); }

// get_toplevel returns the topmost ancestor, which is not a window while the view is unparented;
// the cast then gives null.
Gtk::Window* PluginRegistrar::window() const {
    Gtk::Widget* view = _registry.view();
    if (!view) return nullptr;
    return dynamic_cast<Gtk::Window*>(view->get_toplevel());
}

void PluginRegistrar::setMethodHandler(const std::string& channel, MethodHandler handler) {
    // An empty handler drops the channel's entry, whichever plugin set it, and hasChannel then
    // answers false.
    if (!handler) {
        _registry._channels.erase(channel);
        return;
    }
    _registry._channels[channel] = {_pluginName, std::make_shared<MethodHandler>(std::move(handler))};
}

void PluginRegistrar::invokeApp(const std::string& channel, MethodCall call, MethodReply reply) {
    _registry.invokeApp(channel, std::move(call), std::move(reply));
}

void PluginRegistry::setAppHandler(const std::string& channel, MethodHandler handler) {
    if (!handler) {
        _appHandlers.erase(channel);
        return;
    }
    _appHandlers[channel] = std::make_shared<MethodHandler>(std::move(handler));
}

void PluginRegistry::invokeApp(const std::string& channel, MethodCall call, MethodReply reply) {
    // The flag is shared because a handler may copy or store the reply: each copy of once sees
    // that an answer was already given.
    auto answered = std::make_shared<bool>(false);
    auto once = [answered, reply = std::move(reply)](MethodResponse response) {
        if (*answered) return;
        *answered = true;
        if (reply) reply(std::move(response));
    };
    auto it = _appHandlers.find(channel);
    if (it == _appHandlers.end()) {
        once(MethodResponse::notImplemented());
        return;
    }
    // Holds the handler through the call: it may call setAppHandler for its own channel, which
    // releases the map's reference.
    std::shared_ptr<MethodHandler> handler = it->second;
    try {
        (*handler)(call, once);
    } catch (const std::exception& e) {
        once(MethodResponse::error("exception", e.what()));
    }
}

// Each request makes a new registrar, but asking twice for one name lists it once in _pluginNames.
std::shared_ptr<PluginRegistrar> PluginRegistry::registrarForPlugin(const std::string& pluginName) {
    if (std::find(_pluginNames.begin(), _pluginNames.end(), pluginName) == _pluginNames.end()) {
        _pluginNames.push_back(pluginName);
    }
    return std::make_shared<PluginRegistrar>(*this, pluginName);
}

bool PluginRegistry::hasChannel(std::string_view channel) const { return _channels.find(channel) != _channels.end(); }

std::string PluginRegistry::channelOwner(std::string_view channel) const {
    auto it = _channels.find(channel);
    return it == _channels.end() ? std::string() : it->second.pluginName;
}

void PluginRegistry::invokeMethod(const std::string& channel, MethodCall call, MethodReply reply) {
    // The caller's reply must run once even when a plugin answers twice or
    // throws after answering.
    auto answered = std::make_shared<bool>(false);
    auto once = [answered, reply = std::move(reply)](MethodResponse response) {
        if (*answered) return;
        *answered = true;
        if (reply) reply(std::move(response));
    };
    auto it = _channels.find(channel);
    if (it == _channels.end()) {
        once(MethodResponse::notImplemented());
        return;
    }
    // Keep the handler alive while it runs, even if it replaces itself.
    std::shared_ptr<MethodHandler> handler = it->second.handler;
    try {
        (*handler)(call, once);
    } catch (const std::exception& e) {
        once(MethodResponse::error("exception", e.what()));
    }
}

}  // namespace bramet::engine
