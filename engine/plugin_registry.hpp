#pragma once

#include "engine/method_call.hpp"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

namespace bramet::engine {

class PluginRegistry;

// What a plugin gets at registration: its name, the view it serves and a way
// to answer calls on its channels. A registrar is a handle; releasing it keeps
// the handlers the plugin set. Main thread only.
class PluginRegistrar {
public:
    PluginRegistrar(PluginRegistry& registry, std::string pluginName);

    const std::string& pluginName() const { return _pluginName; }
    // The view the plugin serves, or null (a registry without a view, in tests).
    Gtk::Widget* view() const;
    // The view's top-level window, or null; parent for dialogs.
    Gtk::Window* window() const;
    // Answers calls on the channel; a later handler for the same channel replaces it.
    void setMethodHandler(const std::string& channel, MethodHandler handler);
    // Calls the app's handler of the channel (a MIDI message arrived, a
    // device connected). No app handler: the reply says notImplemented.
    void invokeApp(const std::string& channel, MethodCall call, MethodReply reply = {});

private:
    PluginRegistry& _registry;
    std::string _pluginName;
};

// The plugins of one view: registrars by plugin name and the channels their
// handlers answer. Main thread only.
class PluginRegistry {
public:
    explicit PluginRegistry(Gtk::Widget* view = nullptr) : _view(view) {}
    PluginRegistry(const PluginRegistry&) = delete;
    PluginRegistry& operator=(const PluginRegistry&) = delete;

    std::shared_ptr<PluginRegistrar> registrarForPlugin(const std::string& pluginName);
    // Plugin names in the order their registrars were first asked for.
    const std::vector<std::string>& pluginNames() const { return _pluginNames; }
    bool hasChannel(std::string_view channel) const;
    // The plugin that answers the channel, or empty.
    std::string channelOwner(std::string_view channel) const;

    // Sends a call to the channel's handler. No handler: notImplemented. A
    // handler that throws answers an error "exception"; a second answer is dropped.
    void invokeMethod(const std::string& channel, MethodCall call, MethodReply reply);

    Gtk::Widget* view() const { return _view; }

    // The app's side of platform-to-app calls: one handler per channel; an
    // empty handler removes it.
    void setAppHandler(const std::string& channel, MethodHandler handler);
    void invokeApp(const std::string& channel, MethodCall call, MethodReply reply);

private:
    friend class PluginRegistrar;
    struct Channel {
        std::string pluginName;
        std::shared_ptr<MethodHandler> handler;
    };

    Gtk::Widget* _view;
    std::vector<std::string> _pluginNames;
    std::map<std::string, Channel, std::less<>> _channels;
    std::map<std::string, std::shared_ptr<MethodHandler>, std::less<>> _appHandlers;
};

}  // namespace bramet::engine
