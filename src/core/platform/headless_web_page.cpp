/*
 * Hosts a WebKitGTK view inside an offscreen window, so a page loads without appearing on screen,
 * and turns script results into JSON. The constructor builds the data manager, context, content
 * manager and view in that order, applies the options, then puts the view into the window, which
 * owns it from there on.
 */
#include "core/platform/headless_web_page.hpp"

#include "core/platform/web_process_environment.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

namespace bramet {

HeadlessWebPage::HeadlessWebPage(const HeadlessWebPageOptions& options) {
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    // An invalid certificate always ends the load: no exception is ever granted.
    webkit_website_data_manager_set_tls_errors_policy(data, WEBKIT_TLS_ERRORS_POLICY_FAIL);
    prepareWebProcessEnvironment();
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    _content = webkit_user_content_manager_new();
    _view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", _content, nullptr));
    // The view keeps the context alive and the context keeps the data manager, so the local
    // references can go.
    g_object_unref(context);
    g_object_unref(data);
    WebKitSettings* settings = webkit_web_view_get_settings(_view);
    if (options.userAgent) webkit_settings_set_user_agent(settings, options.userAgent->c_str());
    webkit_settings_set_enable_javascript(settings, options.javaScript);
    webkit_settings_set_enable_html5_local_storage(settings, options.domStorage);
    webkit_settings_set_enable_html5_database(settings, options.domStorage);
    webkit_settings_set_auto_load_images(settings, options.loadImages);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // Nothing on the page may make sound or start media by itself.
    webkit_settings_set_media_playback_requires_user_gesture(settings, TRUE);
    _window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(_window), options.width, options.height);
    gtk_container_add(GTK_CONTAINER(_window), GTK_WIDGET(_view));
    gtk_widget_show_all(_window);
}

HeadlessWebPage::~HeadlessWebPage() {
    // Has to come first: destroying the window drops the reference that keeps the view alive.
    webkit_web_view_stop_loading(_view);
    gtk_widget_destroy(_window);
    g_object_unref(_content);
}

// Undefined, a value with no JSON form such as a function, and text that fails to parse all give
// null, just like a script's own null. `value` stays the caller's to release.
nlohmann::json scriptResultToJson(JSCValue* value) {
    nlohmann::json json = nullptr;
    if (jsc_value_is_undefined(value)) return json;
    gchar* text = jsc_value_to_json(value, 0);
    if (text) json = nlohmann::json::parse(text, nullptr, false);
    g_free(text);
    return json.is_discarded() ? nlohmann::json(nullptr) : json;
}

}  // namespace bramet
