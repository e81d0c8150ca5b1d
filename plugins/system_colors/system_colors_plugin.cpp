/*
 * Finds the desktop's accent colour and answers with it as hex text along with its source. The
 * settings portal is asked asynchronously over the session bus, and the reply waits in a heap
 * object that the callback takes over. Where the bus, the portal or a usable colour is lacking,
 * the GTK theme is looked up instead, so the caller gets a successful answer even when no colour
 * is found.
 */
#include "plugins/system_colors/system_colors_plugin.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace bramet::plugins {

namespace {

using engine::MethodCall;
using engine::MethodReply;
using engine::MethodResponse;

// In milliseconds. A slower portal ends the call with an error, and the GTK lookup answers
// instead.
constexpr int kPortalTimeoutMs = 1000;

// Clamping keeps each channel to two hex digits, so the text and its final zero fill the 8 bytes
// exactly. For example 0.2, 0.5 and 1.0 give 51, 128 (127.5 rounded up) and 255: #3380ff.
std::string hexColor(double red, double green, double blue) {
    auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(red), channel(green), channel(blue));
    return text;
}

// The theme's selection colour, as seen by a widget of the view (or a
// throw-away one when there is no view).
std::optional<std::string> gtkAccent(GtkWidget* view) {
    GtkStyleContext* context = nullptr;
    GtkWidget* scratch = nullptr;
    if (view) {
        context = gtk_widget_get_style_context(view);
    } else {
        // No widget can be made without a display.
        if (!gdk_display_get_default()) return std::nullopt;
        scratch = gtk_label_new(nullptr);
        // A new widget's reference is floating; sinking it makes it ours, and the unref below then
        // frees the label. The context belongs to the widget, so that unref waits until the lookup
        // is done.
        g_object_ref_sink(scratch);
        context = gtk_widget_get_style_context(scratch);
    }
    GdkRGBA color{};
    bool found = gtk_style_context_lookup_color(context, "theme_selected_bg_color", &color);
    if (scratch) g_object_unref(scratch);
    if (!found) return std::nullopt;
    return hexColor(color.red, color.green, color.blue);
}

// Holds a reference on the view: the view may go while the portal thinks.
struct PendingCall {
    PendingCall(GtkWidget* widget, MethodReply r) : view(widget), reply(std::move(r)) {
        if (view) g_object_ref(view);
    }
    ~PendingCall() {
        if (view) g_object_unref(view);
    }
    // A copy would drop the same view reference twice.
    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;
    GtkWidget* view;
    MethodReply reply;
};

// A missing colour is a successful answer with both fields null, not an error.
void answerFromGtk(PendingCall& pending) {
    if (auto color = gtkAccent(pending.view)) {
        pending.reply(MethodResponse::success({{"color", *color}, {"source", "gtk"}}));
    } else {
        pending.reply(MethodResponse::success({{"color", nullptr}, {"source", nullptr}}));
    }
}

void onPortalReply(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(data));
    GError* error = nullptr;
    GVariant* value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // A timeout, an absent portal and a refused request all end here.
    if (!value) {
        g_clear_error(&error);
        answerFromGtk(*pending);
        return;
    }
    // ReadOne answers (v); the accent colour inside is (ddd).
    GVariant* boxed = nullptr;
    g_variant_get(value, "(v)", &boxed);
    std::optional<std::string> color;
    // g_variant_get needs a matching type, so a value of another type is passed over and the GTK
    // lookup answers.
    if (boxed && g_variant_is_of_type(boxed, G_VARIANT_TYPE("(ddd)"))) {
        double r = 0, g = 0, b = 0;
        g_variant_get(boxed, "(ddd)", &r, &g, &b);
        color = accentFromPortal(r, g, b);
    }
    if (boxed) g_variant_unref(boxed);
    g_variant_unref(value);
    if (color) {
        pending->reply(MethodResponse::success({{"color", *color}, {"source", "portal"}}));
    } else {
        answerFromGtk(*pending);
    }
}

void getAccentColor(Gtk::Widget* view, MethodReply reply) {
    auto pending = std::make_unique<PendingCall>(view ? view->gobj() : nullptr, std::move(reply));
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) {
        answerFromGtk(*pending);
        return;
    }
    // No auto-start: starting the portal service only to read a colour could
    // take seconds on a desktop without one.
    g_dbus_connection_call(bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                           "org.freedesktop.portal.Settings", "ReadOne",
                           g_variant_new("(ss)", "org.freedesktop.appearance", "accent-color"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kPortalTimeoutMs, nullptr,
                           onPortalReply, pending.release());
    // The call in progress holds its own reference on bus, so ours can go. pending now belongs to
    // onPortalReply, which frees it.
    g_object_unref(bus);
}

}  // namespace

std::optional<std::string> accentFromPortal(double red, double green, double blue) {
    for (double v : {red, green, blue}) {
        // NaN compares false with both bounds, so isfinite is what stops it. One bad channel
        // rejects the whole colour: 0.2, 0.5, 1.1 gives none rather than a clamped #3380ff.
        if (!std::isfinite(v) || v < 0.0 || v > 1.0) return std::nullopt;
    }
    return hexColor(red, green, blue);
}

void systemColorsPluginRegisterWithRegistrar(engine::PluginRegistrar& registrar) {
    Gtk::Widget* view = registrar.view();
    registrar.setMethodHandler(kSystemColorsChannel, [view](const MethodCall& call, MethodReply reply) {
        if (call.method == "getAccentColor") {
            getAccentColor(view, std::move(reply));
        } else {
            reply(MethodResponse::notImplemented());
        }
    });
}

}  // namespace bramet::plugins
