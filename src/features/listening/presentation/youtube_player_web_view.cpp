/*
 * Drives a WebKit view and turns its GLib signals into calls on the owner's event handlers. The
 * constructor builds the view, connects the signals and starts compiling the content filter;
 * load() and loadUri() keep their target in Impl until onFilterSaved() has installed that filter,
 * or report its failure. Navigations pass through onDecidePolicy(), page messages through
 * onScriptMessage(), and play, pause, seek and rate go the other way as script calls. The signal
 * handlers hold a plain pointer to Impl, so the destructor disconnects them before it releases the
 * view.
 */
#include "features/listening/presentation/youtube_player_web_view.hpp"

#include "core/logging/app_logger.hpp"
#include "core/platform/web_process_environment.hpp"
#include "features/songs/data/youtube_web_view_security_policy.hpp"

#include <fmt/format.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>

namespace bramet {

namespace {

constexpr std::string_view kYoutubePlayerWebViewTag = "YoutubePlayer";
// The page posts under this name through window.webkit.messageHandlers. The signal detail, the
// registration and the unregistration must all use the same one.
constexpr const char* kMessageHandler = "brametPlayer";

// Documents that load nothing. WebKitGTK asks about sub-frame navigations
// through the same signal as main-frame ones and does not tell them apart;
// the player's own frames may start blank. Network loads of sub-frames are
// held to the allow-list by the content filter as well.
bool loadsNothing(std::string_view uri) { return uri == "about:blank" || uri == "about:srcdoc"; }

// Hands an event to the owner from inside a GLib callback, which no exception
// may leave.
template <typename Handler, typename... Args>
void notify(const Handler& handler, const Args&... args) {
    // An owner may leave events unset; calling an empty std::function would throw.
    if (!handler) return;
    try {
        handler(args...);
    } catch (const std::exception& error) {
        AppLogger::error(std::string("player_event_failed ") + error.what(), kYoutubePlayerWebViewTag);
    }
}

}  // namespace

struct YoutubePlayerWebView::Impl {
    YoutubePlayerWebViewEvents events;
    YoutubePlayerWebViewOptions options;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    WebKitUserContentFilterStore* filterStore = nullptr;
    GCancellable* cancellable = nullptr;
    // Cleared when the object goes: a filter compilation may answer later.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    // Moves once, from compiling to ready or failed, and decides whether a load starts, waits or
    // is reported as failed.
    enum class Filter { compiling, ready, failed } filter = Filter::compiling;
    std::string filterError;
    // Filled only while the filter compiles. Each slot holds one request, so a later call of the
    // same kind replaces the earlier one.
    std::optional<std::string> pendingPage;
    std::optional<std::string> pendingUri;

    void fail(const std::string& reason) {
        AppLogger::warning("player_failed " + reason, kYoutubePlayerWebViewTag);
        notify(events.failed, reason);
    }

    void run(const std::string& script) {
        // The length -1 means the script ends at its null byte, and the null world name runs it in
        // the page's own script world, where the page's functions are visible. With no callback,
        // neither the result nor a script error comes back.
        webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    void callWithNumber(const char* function, double value) {
        // A NaN or an infinity would reach the player as a seek target.
        if (!std::isfinite(value)) return;
        // A seek to 62.5 becomes "brametSeekTo(62.5);".
        run(fmt::format("{}({});", function, value));
    }

    // Tried in turn: the allow-list with the extra origins, the player page's own address, then
    // the blank documents.
    bool admits(const std::string& uri) const {
        return YoutubeWebViewSecurityPolicy::allowsUri(uri, options.extraAllowedOrigins) ||
               YoutubeLocalPlayerPage::isPlayerPage(uri) || loadsNothing(uri);
    }

    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
        // FALSE leaves the other decisions, such as new windows and responses, to WebKit's default
        // handling.
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
        auto* self = static_cast<Impl*>(data);
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        // The request's address is a C string that may be null, from which a std::string must not
        // be built.
        const std::string uri = raw ? raw : "";
        if (self->admits(uri)) {
            webkit_policy_decision_use(decision);
            // TRUE tells WebKit that the decision is made; otherwise its default handler would run
            // as well.
            return TRUE;
        }
        webkit_policy_decision_ignore(decision);
        AppLogger::warning("player_navigation_refused", kYoutubePlayerWebViewTag);
        // WebKit also reports the ignored navigation as a load interrupted by a policy change.
        // onLoadFailed() filters that error out, so the owner hears of a refusal here and not
        // through the failed event.
        notify(self->events.navigationRefused, uri);
        return TRUE;
    }

    static gboolean onTlsErrors(WebKitWebView*, gchar* failingUri, GTlsCertificate*, GTlsCertificateFlags,
                                gpointer data) {
        auto* self = static_cast<Impl*>(data);
        // No certificate exception is ever granted: the load stays failed.
        if (YoutubeWebViewSecurityPolicy::rejectUntrustedCertificate() == ServerTrustAnswer::cancel) {
            self->fail(std::string("untrusted certificate: ") + (failingUri ? failingUri : ""));
        }
        // Marks the signal as handled, so that WebKit passes it to no further handler.
        return TRUE;
    }

    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        // A refused navigation or a superseded load is not a failure of the page.
        if (error && (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                      g_error_matches(error, WEBKIT_POLICY_ERROR,
                                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))) {
            return FALSE;
        }
        self->fail(std::string("load failed: ") + (error ? error->message : "unknown error"));
        // FALSE lets WebKit go on with its own handling, which shows its stock error page in the
        // view.
        return FALSE;
    }

    static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
        // TRUE suppresses the menu.
        return TRUE;
    }

    static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        // Going through JSON text lets one parser judge whatever type of value the page posted.
        // The text is allocated by the library and released below once parsed; g_free accepts
        // null.
        gchar* json = value ? jsc_value_to_json(value, 0) : nullptr;
        // The page runs next to content of YouTube's: anything that is not one
        // of the four messages is dropped.
        auto message = json ? parseYoutubePlayerMessage(json) : std::nullopt;
        g_free(json);
        if (!message) {
            AppLogger::debug("player_message_ignored", kYoutubePlayerWebViewTag);
            return;
        }
        notify(self->events.message, *message);
    }

    // Travels through the C callback as its user data. It shares ownership of the flag, which
    // therefore outlives Impl; the plain pointer may be followed only after the flag has been
    // checked.
    struct FilterCall {
        Impl* impl;
        std::shared_ptr<bool> alive;
    };

    static void onFilterSaved(GObject* source, GAsyncResult* result, gpointer data) {
        // Takes the allocation made in compileFilter() back into ownership, so each return below
        // frees it.
        std::unique_ptr<FilterCall> call(static_cast<FilterCall*>(data));
        GError* error = nullptr;
        WebKitUserContentFilter* filter =
            webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
        // The owner is gone, and a cancelled save also ends here. The filter and the error still
        // belong to this callback and must be released without touching Impl.
        if (!*call->alive) {
            if (filter) webkit_user_content_filter_unref(filter);
            g_clear_error(&error);
            return;
        }
        Impl* self = call->impl;
        if (!filter) {
            // Without the filter nothing is held to the allow-list: the page never loads.
            self->filter = Filter::failed;
            // Kept for later: each further load() or loadUri() reports this same reason instead of
            // loading.
            self->filterError = error ? error->message : "unknown error";
            g_clear_error(&error);
            self->pendingPage.reset();
            self->pendingUri.reset();
            self->fail("content filter: " + self->filterError);
            return;
        }
        // The filter has to be in the manager before the state turns ready and the waiting loads
        // start, or their first requests would go out unfiltered. The manager takes its own
        // reference, so the one from the save is dropped.
        webkit_user_content_manager_add_filter(self->content, filter);
        webkit_user_content_filter_unref(filter);
        self->filter = Filter::ready;
        if (self->pendingPage) {
            std::string page = std::move(*self->pendingPage);
            self->pendingPage.reset();
            webkit_web_view_load_html(self->view, page.c_str(), self->options.baseUrl.c_str());
        }
        if (self->pendingUri) {
            std::string uri = std::move(*self->pendingUri);
            self->pendingUri.reset();
            webkit_web_view_load_uri(self->view, uri.c_str());
        }
    }

    static std::string currentUri(WebKitWebView* view) {
        const char* uri = webkit_web_view_get_uri(view);
        // WebKit gives null while the view has no address yet.
        return uri ? uri : "";
    }
    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        if (event == WEBKIT_LOAD_STARTED) notify(self->events.loadStarted, currentUri(view));
        // WebKit ends a failed load with this event too, so loadFinished alone does not mean that
        // the page was shown.
        if (event == WEBKIT_LOAD_FINISHED) notify(self->events.loadFinished, currentUri(view));
    }
    static void onUriChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
        notify(static_cast<Impl*>(data)->events.uriChanged, currentUri(view));
    }

    void compileFilter() {
        const std::string rules = YoutubeWebViewSecurityPolicy::contentBlockerRules(options.extraAllowedOrigins);
        std::error_code ignored;
        // The error_code overload keeps a file system error from being thrown out of the
        // constructor.
        std::filesystem::create_directories(options.contentFilterFolder, ignored);
        filterStore = webkit_user_content_filter_store_new(options.contentFilterFolder.c_str());
        // The name follows from the rules, so another set of extra origins, giving other rules, is
        // stored under another name.
        const std::string id = fmt::format("youtube-player-{:016x}", std::hash<std::string>{}(rules));
        GBytes* source = g_bytes_new(rules.data(), rules.size());
        // Returns at once; onFilterSaved() runs later from the main loop and owns the FilterCall.
        // The save keeps its own reference to the bytes, so ours can go right after.
        webkit_user_content_filter_store_save(filterStore, id.c_str(), source, cancellable, &Impl::onFilterSaved,
                                              new FilterCall{this, alive});
        g_bytes_unref(source);
    }
};

// Fills in only the base address; an empty filter folder is resolved by the constructor.
YoutubePlayerWebViewOptions YoutubePlayerWebView::defaults() {
    YoutubePlayerWebViewOptions options;
    options.baseUrl = YoutubeWebViewSecurityPolicy::playerBaseUrl();
    return options;
}

YoutubePlayerWebView::YoutubePlayerWebView(YoutubePlayerWebViewEvents events, YoutubePlayerWebViewOptions options)
    : _impl(std::make_unique<Impl>()) {
    Impl& impl = *_impl;
    impl.events = std::move(events);
    impl.options = std::move(options);
    if (impl.options.baseUrl.empty()) impl.options.baseUrl = YoutubeWebViewSecurityPolicy::playerBaseUrl();
    if (impl.options.contentFilterFolder.empty()) {
        impl.options.contentFilterFolder = std::filesystem::path(g_get_user_cache_dir()) / "bramet" / "content_filters";
    }
    impl.cancellable = g_cancellable_new();

    // Nothing the player sees is kept on disk: no cookies, no storage.
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    webkit_website_data_manager_set_tls_errors_policy(data, WEBKIT_TLS_ERRORS_POLICY_FAIL);
    prepareWebProcessEnvironment();
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    impl.content = webkit_user_content_manager_new();
    // Connected before the handler is registered, so that no message can arrive in between
    // unheard.
    g_signal_connect(impl.content, (std::string("script-message-received::") + kMessageHandler).c_str(),
                     G_CALLBACK(&Impl::onScriptMessage), &impl);
    webkit_user_content_manager_register_script_message_handler(impl.content, kMessageHandler);
    // The context and the content manager can be given only at construction, hence the properties
    // here.
    impl.view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", impl.content, nullptr));
    // A new widget's reference is floating. Sinking it makes it ours, so the view survives being
    // taken out of its container.
    g_object_ref_sink(impl.view);
    // The view keeps the context alive and the context its data manager; our references are no
    // longer needed.
    g_object_unref(context);
    g_object_unref(data);

    const YoutubeWebViewSettings wanted = impl.options.role == YoutubeWebViewRole::player
                                              ? YoutubeWebViewSecurityPolicy::createPlayerSettings()
                                              : YoutubeWebViewSecurityPolicy::createSearchSettings();
    WebKitSettings* settings = webkit_web_view_get_settings(impl.view);
    webkit_settings_set_media_playback_requires_user_gesture(settings, wanted.mediaPlaybackRequiresUserGesture);
    webkit_settings_set_media_playback_allows_inline(settings, wanted.inlineMediaPlayback);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    if (wanted.contextMenuDisabled) g_signal_connect(impl.view, "context-menu", G_CALLBACK(&Impl::onContextMenu), &impl);

    g_signal_connect(impl.view, "decide-policy", G_CALLBACK(&Impl::onDecidePolicy), &impl);
    g_signal_connect(impl.view, "load-failed-with-tls-errors", G_CALLBACK(&Impl::onTlsErrors), &impl);
    g_signal_connect(impl.view, "load-failed", G_CALLBACK(&Impl::onLoadFailed), &impl);
    g_signal_connect(impl.view, "load-changed", G_CALLBACK(&Impl::onLoadChanged), &impl);
    g_signal_connect(impl.view, "notify::uri", G_CALLBACK(&Impl::onUriChanged), &impl);
    // Comes last because it uses the cancellable, the folder and the origins set above.
    impl.compileFilter();
}

YoutubePlayerWebView::~YoutubePlayerWebView() {
    Impl& impl = *_impl;
    *impl.alive = false;
    // Does not suppress the callback: onFilterSaved() still runs, finds the cleared flag and frees
    // its call.
    g_cancellable_cancel(impl.cancellable);
    // Done before the view leaves its parent, since signals raised during the teardown would
    // otherwise reach a half-released Impl.
    g_signal_handlers_disconnect_by_data(impl.view, &impl);
    g_signal_handlers_disconnect_by_data(impl.content, &impl);
    webkit_user_content_manager_unregister_script_message_handler(impl.content, kMessageHandler);
    // Removal drops the container's reference; ours keeps the view valid until the unref below.
    if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(impl.view))) {
        gtk_container_remove(GTK_CONTAINER(parent), GTK_WIDGET(impl.view));
    }
    g_object_unref(impl.view);
    g_object_unref(impl.content);
    if (impl.filterStore) g_object_unref(impl.filterStore);
    g_object_unref(impl.cancellable);
}

GtkWidget* YoutubePlayerWebView::widget() const { return GTK_WIDGET(_impl->view); }

void YoutubePlayerWebView::load(const std::string& videoId) {
    Impl& impl = *_impl;
    std::string page = YoutubePlayerDocument::forVideo(videoId, impl.options.apiScriptUrl);
    switch (impl.filter) {
        case Impl::Filter::failed: impl.fail("content filter: " + impl.filterError); return;
        // Asking for video A and then B while compiling loads only B.
        case Impl::Filter::compiling: impl.pendingPage = std::move(page); return;
        case Impl::Filter::ready:
            webkit_web_view_load_html(impl.view, page.c_str(), impl.options.baseUrl.c_str());
            return;
    }
}

void YoutubePlayerWebView::loadUri(const std::string& uri) {
    Impl& impl = *_impl;
    switch (impl.filter) {
        case Impl::Filter::failed: impl.fail("content filter: " + impl.filterError); return;
        case Impl::Filter::compiling: impl.pendingUri = uri; return;
        case Impl::Filter::ready: webkit_web_view_load_uri(impl.view, uri.c_str()); return;
    }
}

void YoutubePlayerWebView::play() { _impl->run("brametPlay();"); }
void YoutubePlayerWebView::pause() { _impl->run("brametPause();"); }
// A value that is not finite sends nothing to the page, here and in the two calls below.
void YoutubePlayerWebView::seekBy(double deltaSeconds) { _impl->callWithNumber("brametSeekBy", deltaSeconds); }
void YoutubePlayerWebView::seekTo(double seconds) { _impl->callWithNumber("brametSeekTo", seconds); }
void YoutubePlayerWebView::setRate(double rate) { _impl->callWithNumber("brametRate", rate); }
void YoutubePlayerWebView::evaluate(const std::string& script) { _impl->run(script); }

}  // namespace bramet
