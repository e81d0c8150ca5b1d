/*
 * Runs web pages without a window for callers that name them by number. create makes a page and
 * returns its id; later calls find the page by that id to load HTML or a URL, run a script or
 * dispose of it. A load is answered from WebKit's signals, with one reply slot for each page,
 * while a script carries its own reply to its callback. Disposing of a page also answers the load
 * still waiting on it.
 */
#include "plugins/web_view/web_view_plugin.hpp"

#include "plugins/plugin_arguments.hpp"

#include "core/platform/headless_web_page.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>

namespace bramet::plugins {

namespace {

using engine::MethodCall;
using engine::MethodReply;
using engine::MethodResponse;

// Looks at the scheme only. Text without one gives an empty string and is refused.
bool isWebUrl(const std::string& url) {
    gchar* scheme = g_uri_parse_scheme(url.c_str());
    std::string s = scheme ? scheme : "";
    g_free(scheme);
    return s == "http" || s == "https";
}

// One page. Main thread only.
class HeadlessPage {
public:
    explicit HeadlessPage(const std::optional<std::string>& userAgent)
        : _page(HeadlessWebPageOptions{.userAgent = userAgent}), _view(_page.view()) {
        g_signal_connect(_view, "load-changed", G_CALLBACK(&HeadlessPage::onLoadChanged), this);
        g_signal_connect(_view, "load-failed", G_CALLBACK(&HeadlessPage::onLoadFailed), this);
    }

    ~HeadlessPage() {
        // Disconnected first, so that tearing down the page cannot call back into this object
        // while its members go. A load still waiting is then answered, so its caller is not left
        // without a reply.
        g_signal_handlers_disconnect_by_data(_view, this);
        answerLoad(MethodResponse::error("disposed", "the view was disposed"));
    }

    HeadlessPage(const HeadlessPage&) = delete;
    HeadlessPage& operator=(const HeadlessPage&) = delete;

    void loadHtml(const std::string& html, const std::optional<std::string>& baseUrl, MethodReply reply) {
        startLoad(std::move(reply));
        webkit_web_view_load_html(_view, html.c_str(), baseUrl ? baseUrl->c_str() : nullptr);
    }

    void loadUrl(const std::string& url, MethodReply reply) {
        startLoad(std::move(reply));
        webkit_web_view_load_uri(_view, url.c_str());
    }

    void evaluate(const std::string& script, MethodReply reply) {
        // Each script has its own reply on the heap, apart from _loadReply, so several may be
        // pending at once and a new load does not answer them.
        auto* pending = new MethodReply(std::move(reply));
        webkit_web_view_evaluate_javascript(
            _view, script.c_str(), -1, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<MethodReply> reply(static_cast<MethodReply*>(data));
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
                if (!value) {
                    (*reply)(MethodResponse::error("script_failed", error ? error->message : "script failed"));
                    g_clear_error(&error);
                    return;
                }
                nlohmann::json json = scriptResultToJson(value);
                g_object_unref(value);
                (*reply)(MethodResponse::success(std::move(json)));
            },
            pending);
    }

private:
    void startLoad(MethodReply reply) {
        // Only one load can wait. The earlier caller is answered before the slot is reused, or its
        // reply would be lost; the new reply is in place before WebKit starts loading.
        answerLoad(MethodResponse::error("superseded", "another page was loaded"));
        _loadReply = std::move(reply);
        _loadFailed = false;
    }

    void answerLoad(MethodResponse response) {
        if (!_loadReply) return;
        // The slot is emptied before the reply runs, since the reply may start another load and a
        // later signal must not answer the same caller twice.
        MethodReply reply = std::move(_loadReply);
        _loadReply = nullptr;
        reply(std::move(response));
    }

    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<HeadlessPage*>(data);
        // WebKit reports FINISHED after a failed load as well; the flag keeps that from counting
        // as success.
        if (event == WEBKIT_LOAD_FINISHED && !self->_loadFailed) self->answerLoad(MethodResponse::success(true));
    }

    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
        auto* self = static_cast<HeadlessPage*>(data);
        self->_loadFailed = true;
        self->answerLoad(MethodResponse::error("load_failed", error ? error->message : "the page did not load"));
        // FALSE lets WebKit go on with its own handling of the failure.
        return FALSE;
    }

    HeadlessWebPage _page;
    // Borrowed from _page, which must stay declared before it: members are initialised in this
    // order.
    WebKitWebView* _view = nullptr;
    MethodReply _loadReply;
    bool _loadFailed = false;
};

class WebViewPlugin {
public:
    void handle(const MethodCall& call, MethodReply reply) {
        if (call.method == "create") {
            // Ids count up from 1 and a disposed one is not handed out again, so an old id gives
            // no_view instead of reaching a newer page.
            int id = ++_lastId;
            _pages.emplace(id, std::make_unique<HeadlessPage>(stringArgument(call, "userAgent")));
            return reply(MethodResponse::success({{"viewId", id}}));
        }
        if (call.method != "loadHtml" && call.method != "loadUrl" && call.method != "evaluateJavascript" &&
            call.method != "dispose") {
            return reply(MethodResponse::notImplemented());
        }
        auto id = integerArgument(call, "viewId");
        if (!id) return reply(missingArgument("viewId"));
        auto it = _pages.find(static_cast<int>(*id));
        if (it == _pages.end()) return reply(MethodResponse::error("no_view", "no such view"));
        HeadlessPage& page = *it->second;
        if (call.method == "loadHtml") {
            auto html = stringArgument(call, "html");
            if (!html) return reply(missingArgument("html"));
            page.loadHtml(*html, stringArgument(call, "baseUrl"), std::move(reply));
        } else if (call.method == "loadUrl") {
            auto url = stringArgument(call, "url");
            // A url with another scheme gets the same answer as a missing one.
            if (!url || !isWebUrl(*url)) return reply(missingArgument("url"));
            page.loadUrl(*url, std::move(reply));
        } else if (call.method == "evaluateJavascript") {
            auto script = stringArgument(call, "script");
            if (!script) return reply(missingArgument("script"));
            page.evaluate(*script, std::move(reply));
        } else {
            // Erasing destroys the page, so a waiting load is answered "disposed" before this call
            // gets its own reply. page must not be used from here on.
            _pages.erase(it);
            reply(MethodResponse::success());
        }
    }

private:
    int _lastId = 0;
    std::map<int, std::unique_ptr<HeadlessPage>> _pages;
};

}  // namespace

void webViewPluginRegisterWithRegistrar(engine::PluginRegistrar& registrar) {
    // The handler shares ownership of the plugin, so ids and pages last from one call to the next.
    auto plugin = std::make_shared<WebViewPlugin>();
    registrar.setMethodHandler(kWebViewChannel, [plugin](const MethodCall& call, MethodReply reply) {
        plugin->handle(call, std::move(reply));
    });
}

}  // namespace bramet::plugins
