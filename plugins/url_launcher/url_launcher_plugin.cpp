/*
 * Checks links and hands them to the desktop's default handler. Both channel methods go through
 * isWebLink before GIO is asked for anything. canLaunch answers at once from the handler lookup,
 * while launch answers later, from the callback of GIO's asynchronous start.
 */
#include "plugins/url_launcher/url_launcher_plugin.hpp"

#include "plugins/plugin_arguments.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <string>

namespace bramet::plugins {

namespace {

using engine::MethodCall;
using engine::MethodReply;
using engine::MethodResponse;

std::string schemeOf(const std::string& url) {
    gchar* scheme = g_uri_parse_scheme(url.c_str());
    std::string result = scheme ? scheme : "";
    g_free(scheme);
    return result;
}

bool canLaunch(const std::string& url) {
    if (!isWebLink(url)) return false;
    // The link check above comes first, so a registered handler for some other scheme does not
    // make a link launchable.
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme(schemeOf(url).c_str());
    if (!handler) return false;
    g_object_unref(handler);
    return true;
}

void launch(Gtk::Widget* view, const std::string& url, MethodReply reply) {
    if (!isWebLink(url)) {
        return reply(MethodResponse::error("unsupported_url", "only http and https links are opened"));
    }
    GAppLaunchContext* context = nullptr;
    // With a display, the context tells the started program where to show itself; without one it
    // stays null and the launch goes ahead without it.
    GdkDisplay* display = view ? gtk_widget_get_display(view->gobj()) : gdk_display_get_default();
    if (display) context = G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display));
    // Moved to the heap because the answer comes after launch has returned; the callback takes it
    // back and frees it.
    auto* pending = new MethodReply(std::move(reply));
    g_app_info_launch_default_for_uri_async(
        url.c_str(), context, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<MethodReply> reply(static_cast<MethodReply*>(data));
            GError* error = nullptr;
            if (g_app_info_launch_default_for_uri_finish(result, &error)) {
                (*reply)(MethodResponse::success(true));
            } else {
                (*reply)(MethodResponse::error("launch_failed", error ? error->message : "cannot open the link"));
                g_clear_error(&error);
            }
        },
        pending);
    if (context) g_object_unref(context);
}

}  // namespace

bool isWebLink(std::string_view url) {
    // A string_view need not end in a zero byte, which GLib's parser relies on.
    std::string text(url);
    GError* error = nullptr;
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &error);
    if (!uri) {
        g_clear_error(&error);
        return false;
    }
    std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
    const char* host = g_uri_get_host(uri);
    // Both parts are needed: file:/tmp/a fails on the scheme, and http:/a on the host, which is
    // null there.
    bool ok = (scheme == "http" || scheme == "https") && host && *host;
    g_uri_unref(uri);
    return ok;
}

void urlLauncherPluginRegisterWithRegistrar(engine::PluginRegistrar& registrar) {
    Gtk::Widget* view = registrar.view();
    registrar.setMethodHandler(kUrlLauncherChannel, [view](const MethodCall& call, MethodReply reply) {
        auto url = stringArgument(call, "url");
        if (call.method != "canLaunch" && call.method != "launch") return reply(MethodResponse::notImplemented());
        if (!url) return reply(missingArgument("url"));
        if (call.method == "canLaunch") return reply(MethodResponse::success(canLaunch(*url)));
        launch(view, *url, std::move(reply));
    });
}

}  // namespace bramet::plugins
