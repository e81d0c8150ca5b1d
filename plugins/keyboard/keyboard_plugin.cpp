#include "plugins/keyboard/keyboard_plugin.hpp"

#include <string_view>

#include <gtk/gtk.h>

#include <string>

namespace bramet::plugins {

namespace {

// The answer for the last key press; the hook is process-wide, as GTK's
// key events are.
nlohmann::json& lastDevice() {
    static nlohmann::json device;
    return device;
}

gboolean onKeyPress(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count < 2) return TRUE;
    auto* event = static_cast<GdkEvent*>(g_value_get_boxed(&values[1]));
    if (!event || event->type != GDK_KEY_PRESS) return TRUE;
    // A press propagates from the window down to the focused widget: each
    // emission names the same device, so the last one written is right.
    GdkDevice* device = gdk_event_get_source_device(event);
    lastDevice() = device ? keyDeviceAnswer(gdk_device_get_name(device), gdk_device_get_vendor_id(device),
                                            gdk_device_get_product_id(device),
                                            isMainKeyboard(gdk_device_get_name(device),
                                                           gdk_device_get_device_type(device) ==
                                                               GDK_DEVICE_TYPE_MASTER))
                          : nlohmann::json();
    return TRUE;  // stays for the whole run
}

void watchKeyPresses() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    // Run ahead of every handler of the emission, so an app handler asking
    // about the key it is handling gets that key's device.
    g_type_class_ref(GTK_TYPE_WIDGET);  // the signal exists once the class does
    const guint signal = g_signal_lookup("key-press-event", GTK_TYPE_WIDGET);
    g_signal_add_emission_hook(signal, 0, onKeyPress, nullptr, nullptr);
}

}  // namespace

bool isMainKeyboard(const char* name, bool seatDevice) {
    if (seatDevice) return true;
    // "Virtual core XTEST keyboard" and the like: keys a program sent.
    return name && std::string_view(name).find("XTEST") != std::string_view::npos;
}

nlohmann::json keyDeviceAnswer(const char* name, const char* vendorId, const char* productId, bool main) {
    const std::string shown = name ? name : "";
    std::string id;
    if (vendorId && productId && *vendorId && *productId) {
        id = std::string("gdk:") + vendorId + ":" + productId;
    } else if (!shown.empty()) {
        id = "gdk:" + shown;
    } else {
        return nullptr;
    }
    nlohmann::json answer = {{"id", id}, {"name", shown}};
    if (main) answer["main"] = true;
    return answer;
}

void keyboardPluginRegisterWithRegistrar(engine::PluginRegistrar& registrar) {
    watchKeyPresses();
    registrar.setMethodHandler(kKeyboardPluginChannel, [](const engine::MethodCall& call, engine::MethodReply reply) {
        if (call.method == "lastKeyDevice") {
            reply(engine::MethodResponse::success(lastDevice()));
        } else {
            reply(engine::MethodResponse::notImplemented());
        }
    });
}

}  // namespace bramet::plugins
