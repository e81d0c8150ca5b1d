/*
 * Loads web pages off screen and reports their progress through hooks, in two layers above WebKit.
 * The lower one owns a page: it connects the signals at construction, compiles an origin filter if
 * asked, starts the load in run and takes everything down in end. The upper one puts a built page
 * into the host's list and waits, with a time limit, for its controller. WebKit answers later
 * through callbacks, so completers on the heap carry the results, and shared flags or weak
 * pointers tell a late callback that its owner is gone.
 */
#include "core/presentation/hidden_web_view.hpp"

#include <glib.h>
#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include <filesystem>

#include "core/logging/app_logger.hpp"
#include "core/platform/headless_web_page.hpp"
#include "core/utils/app_data_directory.hpp"

namespace bramet {

namespace {

constexpr std::string_view kTag = "HiddenWebView";

// A hook's exception must not cross into GLib.
template <typename Hook, typename... Args>
void tell(const Hook& hook, Args&&... args) {
    // An unset hook is skipped. A std::exception from a hook ends as a log line, and the caller
    // goes on as if the hook had returned.
    if (!hook) return;
    try {
        hook(std::forward<Args>(args)...);
    } catch (const std::exception& e) {
        AppLogger::error(std::string("hook failed: ") + e.what(), kTag);
    }
}

std::string regexEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        // A backslash goes before each character with a meaning in a regex: example.org becomes
        // example\.org, whose dot matches only a dot.
        if (std::string_view(".*+?^$()[]{}|\\").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// The handle given out for a page. It borrows the view, and forget clears the pointer before the
// page is destroyed. A caller that kept the handle then gets a StateError from evaluate and
// addUserScript, and stopLoading does nothing.
class HeadlessController final : public HiddenWebViewController {
public:
    explicit HeadlessController(WebKitWebView* view) : _view(view) {}

    Task<nlohmann::json> evaluate(std::string script) override {
        Completer<nlohmann::json> done;
        if (!_view) {
            done.fail(std::make_exception_ptr(HiddenWebView::StateError("the page was disposed")));
            return done.task();
        }
        // The C callback takes a single pointer, so a copy of the completer travels on the heap.
        // The callback's unique_ptr frees it on success and failure alike, and settling the copy
        // settles the task returned below.
        auto* pending = new Completer<nlohmann::json>(done);
        // The length -1 tells WebKit that the script ends at its null byte.
        webkit_web_view_evaluate_javascript(
            _view, script.c_str(), -1, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Completer<nlohmann::json>> answer(static_cast<Completer<nlohmann::json>*>(data));
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
                // A null value is the sign of failure, for instance when the script throws. A
                // script that yields undefined still gives a value and completes.
                if (!value) {
                    std::string message = error ? error->message : "the script failed";
                    g_clear_error(&error);
                    answer->fail(std::make_exception_ptr(std::runtime_error(message)));
                    return;
                }
                // The conversion must come before the unref, which may free the value.
                nlohmann::json json = scriptResultToJson(value);
                g_object_unref(value);
                answer->complete(std::move(json));
            },
            pending);
        return done.task();
    }

    void stopLoading() override {
        if (_view) webkit_web_view_stop_loading(_view);
    }

    Task<void> addUserScript(std::string source) override {
        if (!_view) throw HiddenWebView::StateError("the page was disposed");
        // The two null lists leave the script unrestricted by address, while the top-frame flag
        // keeps it out of iframes. The manager takes its own reference, so the one made here is
        // released after adding.
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(_view), script);
        webkit_user_script_unref(script);
        co_return;
    }

    void forget() { _view = nullptr; }

private:
    WebKitWebView* _view;
};

// One page with one load. Construction makes the page and connects the handlers, run starts the
// load, and end, reached from dispose or the destructor, leaves _page null, which the public
// methods read as disposed.
class HeadlessHiddenWebView final : public HiddenWebView {
public:
    HeadlessHiddenWebView(HiddenWebViewSettings settings, HiddenWebViewRequest request,
                          HiddenWebViewCallbacks callbacks)
        : _request(std::move(request)), _callbacks(std::move(callbacks)) {
        _page = std::make_unique<HeadlessWebPage>(
            HeadlessWebPageOptions{.userAgent = settings.userAgent,
                                   .javaScript = settings.javaScript,
                                   .domStorage = settings.domStorage,
                                   .loadImages = settings.loadImages});
        WebKitWebView* view = _page->view();
        _controller = std::make_unique<HeadlessController>(view);
        // Each handler gets this object as its data, and end disconnects them by that same
        // pointer. They are connected before run asks for the load, so its first events are not
        // missed.
        g_signal_connect(view, "decide-policy", G_CALLBACK(&HeadlessHiddenWebView::onDecidePolicy), this);
        g_signal_connect(view, "load-failed", G_CALLBACK(&HeadlessHiddenWebView::onLoadFailed), this);
        g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(&HeadlessHiddenWebView::onTlsErrors), this);
        g_signal_connect(view, "resource-load-started", G_CALLBACK(&HeadlessHiddenWebView::onResource), this);
        g_signal_connect(view, "load-changed", G_CALLBACK(&HeadlessHiddenWebView::onLoadChanged), this);
        g_signal_connect(view, "web-process-terminated", G_CALLBACK(&HeadlessHiddenWebView::onProcessEnded), this);
        _cancellable = g_cancellable_new();
    }

    ~HeadlessHiddenWebView() override { end(); }

    Task<void> run() override {
        if (!_page) throw StateError("HiddenWebView già smontata");
        // _running stays true, so a later run returns at once and does not load again.
        if (_running) co_return;
        _running = true;
        // Without a value the page loads unfiltered. An empty list is a value too: it allows no
        // origin, so the block rule stands alone.
        if (_callbacks.allowedResourceOrigins) {
            // The filter is in place before the first request leaves.
            Task<void> filtered = installFilter(*_callbacks.allowedResourceOrigins);
            co_await filtered;
            if (!_page) co_return;
        }
        WebKitURIRequest* request = webkit_uri_request_new(_request.url.c_str());
        // WebKit gives no header object for an address that is not HTTP, and the headers are then
        // left out. Replacing means that a name given twice keeps its last value.
        if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request)) {
            for (const auto& [name, value] : _request.headers) {
                soup_message_headers_replace(headers, name.c_str(), value.c_str());
            }
        }
        webkit_web_view_load_request(_page->view(), request);
        g_object_unref(request);
        tell(_callbacks.onWebViewCreated, static_cast<HiddenWebViewController&>(*_controller));
    }

    HiddenWebViewController* webViewController() override { return _page ? _controller.get() : nullptr; }

    Task<void> dispose() override {
        end();
        co_return;
    }

    Task<void> clearWebsiteData(HiddenWebViewData kind) override {
        Completer<void> done;
        // The page's website data went with the page, so there is nothing to clear and the task
        // simply completes.
        if (!_page) {
            done.complete();
            return done.task();
        }
        WebKitWebsiteDataManager* manager = webkit_web_view_get_website_data_manager(_page->view());
        // Cookies are the starting choice; storage and cache each replace it and do not add to it.
        WebKitWebsiteDataTypes types = WEBKIT_WEBSITE_DATA_COOKIES;
        if (kind == HiddenWebViewData::storage) {
            types = static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_LOCAL_STORAGE |
                                                        WEBKIT_WEBSITE_DATA_SESSION_STORAGE |
                                                        WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES |
                                                        WEBKIT_WEBSITE_DATA_WEBSQL_DATABASES);
        } else if (kind == HiddenWebViewData::cache) {
            types = static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE |
                                                        WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE);
        }
        // The time span 0 clears the data whatever its age.
        webkit_website_data_manager_clear(
            manager, types, 0, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Completer<void>> answer(static_cast<Completer<void>*>(data));
                GError* error = nullptr;
                if (webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error)) {
                    answer->complete();
                    return;
                }
                std::string message = error ? error->message : "the data was not cleared";
                g_clear_error(&error);
                answer->fail(std::make_exception_ptr(std::runtime_error(message)));
            },
            new Completer<void>(done));
        return done.task();
    }

private:
    // A null _page makes a second call do nothing. The alive flag falls first, so callbacks still
    // on their way find it false. The handlers are disconnected and the controller forgets the
    // view while the view still exists, and only then is the page destroyed. The controller object
    // itself stays until this object goes.
    void end() {
        if (!_page) return;
        *_alive = false;
        g_cancellable_cancel(_cancellable);
        g_object_unref(_cancellable);
        _cancellable = nullptr;
        g_signal_handlers_disconnect_by_data(_page->view(), this);
        _controller->forget();
        _page.reset();
        if (_store) g_object_unref(_store);
        _store = nullptr;
    }

    // Compiles the rules into a WebKit filter store on disk; the task completes once the filter is
    // attached and fails if it cannot be made. This is a plain function, not a coroutine, so
    // origins is read in full before it returns.
    Task<void> installFilter(const std::vector<std::string>& origins) {
        const std::string rules = hiddenWebViewBlockerRules(origins);
        std::filesystem::path folder;
        try {
            folder = std::filesystem::path(g_get_user_cache_dir()) / "bramet" / "content_filters";
            std::filesystem::create_directories(folder);
        } catch (const std::exception& e) {
            // A folder that cannot be made is only logged here; a save that then fails reports
            // through the task.
            AppLogger::warning(std::string("filter folder: ") + e.what(), kTag);
        }
        _store = webkit_user_content_filter_store_new(folder.c_str());
        // The name is a hash of the rules, so the same origins in the same order share one stored
        // entry. Another order gives other rules and so another name.
        const std::string id = fmt::format("hidden-page-{:016x}", std::hash<std::string>{}(rules));
        GBytes* source = g_bytes_new(rules.data(), rules.size());
        // What the callback needs without touching the page object. The content pointer is
        // borrowed and used only while alive is true, as end clears the flag before it destroys
        // the page.
        struct Call {
            Completer<void> done;
            std::shared_ptr<bool> alive;
            WebKitUserContentManager* content;
        };
        Completer<void> done;
        webkit_user_content_filter_store_save(
            _store, id.c_str(), source, _cancellable,
            [](GObject* store, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Call> call(static_cast<Call*>(data));
                GError* error = nullptr;
                WebKitUserContentFilter* filter =
                    webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
                // A filter that compiled after the end is released without being attached, and the
                // task still completes.
                if (filter && *call->alive) webkit_user_content_manager_add_filter(call->content, filter);
                if (filter) webkit_user_content_filter_unref(filter);
                if (!filter) {
                    std::string message = error ? error->message : "the content filter did not compile";
                    g_clear_error(&error);
                    // Without the filter nothing is held back: the page does not load.
                    call->done.fail(std::make_exception_ptr(std::runtime_error(message)));
                    return;
                }
                call->done.complete();
            },
            new Call{done, _alive, _page->content()});
        g_bytes_unref(source);
        return done.task();
    }

    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
        auto* self = static_cast<HeadlessHiddenWebView*>(data);
        // Response decisions are left to WebKit. The types that remain, navigation and new window,
        // both carry a navigation decision, which the cast below relies on.
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        if (!self->_callbacks.decideNavigation) return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        // Cancel is the starting value, so a hook that throws a std::exception refuses the
        // navigation.
        HiddenNavigationDecision answer = HiddenNavigationDecision::cancel;
        try {
            answer = self->_callbacks.decideNavigation(raw ? raw : "");
        } catch (const std::exception& e) {
            AppLogger::error(std::string("navigation hook failed: ") + e.what(), kTag);
        }
        if (answer == HiddenNavigationDecision::allow) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        // TRUE tells WebKit that the decision was made here; the FALSE returns above leave it to
        // WebKit's default.
        return TRUE;
    }

    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
        auto* self = static_cast<HeadlessHiddenWebView*>(data);
        // A cancelled load, such as one ended by stopLoading, is not reported as an error.
        if (error && g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return FALSE;
        tell(self->_callbacks.onError, std::string(uri ? uri : ""),
             std::string(error ? error->message : "the page did not load"));
        return FALSE;
    }

    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<HeadlessHiddenWebView*>(data);
        // At the commit the main resource has its response, so the status can be read before the
        // body has finished loading.
        if (event != WEBKIT_LOAD_COMMITTED || !self->_callbacks.onMainFrameHttpError) return;
        WebKitWebResource* main = webkit_web_view_get_main_resource(view);
        WebKitURIResponse* response = main ? webkit_web_resource_get_response(main) : nullptr;
        // Without a response the status counts as 0 and is not reported. A 404 is reported, a 304
        // is not.
        const guint status = response ? webkit_uri_response_get_status_code(response) : 0;
        if (status >= 400) tell(self->_callbacks.onMainFrameHttpError, static_cast<int>(status));
    }

    static void onProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
        auto* self = static_cast<HeadlessHiddenWebView*>(data);
        tell(self->_callbacks.onWebProcessTerminated);
    }

    static gboolean onTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer data) {
        auto* self = static_cast<HeadlessHiddenWebView*>(data);
        tell(self->_callbacks.onServerTrustChallenge, std::string(uri ? uri : ""));
        // Handled: no exception is granted, the load stays failed.
        return TRUE;
    }

    // A resource may answer after the page was disposed: its handler holds
    // the hook and the alive flag, never the page.
    struct ResponseWatch {
        std::function<void(const std::string&, int)> onHttpError;
        std::shared_ptr<bool> alive;
    };

    static void onResource(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*, gpointer data) {
        auto* self = static_cast<HeadlessHiddenWebView*>(data);
        if (!self->_callbacks.onHttpError) return;
        // The handler sits on the resource, so the disconnect on the view in end does not reach
        // it. The destroy function frees the watch when the connection goes.
        g_signal_connect_data(
            resource, "notify::response", G_CALLBACK(&HeadlessHiddenWebView::onResponse),
            new ResponseWatch{self->_callbacks.onHttpError, self->_alive},
            [](gpointer watch, GClosure*) { delete static_cast<ResponseWatch*>(watch); }, GConnectFlags(0));
    }

    static void onResponse(WebKitWebResource* resource, GParamSpec*, gpointer data) {
        auto* watch = static_cast<ResponseWatch*>(data);
        WebKitURIResponse* response = webkit_web_resource_get_response(resource);
        // An answer that comes after the page has ended is dropped here.
        if (!response || !*watch->alive) return;
        const guint status = webkit_uri_response_get_status_code(response);
        if (status >= 400) {
            const char* uri = webkit_uri_response_get_uri(response);
            tell(watch->onHttpError, std::string(uri ? uri : ""), static_cast<int>(status));
        }
    }

    HiddenWebViewRequest _request;
    HiddenWebViewCallbacks _callbacks;
    std::unique_ptr<HeadlessWebPage> _page;
    std::unique_ptr<HeadlessController> _controller;
    // Stays null unless a filter was asked for.
    WebKitUserContentFilterStore* _store = nullptr;
    GCancellable* _cancellable = nullptr;
    bool _running = false;
    // Shared with callbacks that can outlive this object: end changes the value they all see, and
    // their copies keep the flag itself in memory.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace

std::string hiddenWebViewBlockerRules(const std::vector<std::string>& allowedOrigins) {
    // The order matters: the first rule blocks, and each later one undoes the block for its
    // origin. The block needs "://" right after the scheme, so data: and about: addresses do not
    // match it.
    nlohmann::json rules = nlohmann::json::array();
    // WebKit's filter regexes know no alternatives; the addresses it checks
    // always have a "/" after the authority.
    rules.push_back({{"trigger", {{"url-filter", "^[^:]+://"}}}, {"action", {{"type", "block"}}}});
    for (const auto& origin : allowedOrigins) {
        // "https://*.example.org": any subdomain of the host.
        const std::size_t wildcard = origin.find("://*.");
        // For a wildcard origin with the https scheme and the host example.org, the marker is
        // found at 5. The first 8 characters are the scheme and its slashes, and the host starts
        // at 10. The pattern then ends in [^/]*\.example\.org/, which matches a.example.org but
        // not the bare example.org, as a dot must come before the host. The closing slash keeps a
        // longer host that merely begins the same way from matching.
        const std::string filter =
            wildcard == std::string::npos
                ? "^" + regexEscaped(origin) + "/"
                : "^" + regexEscaped(origin.substr(0, wildcard + 3)) + "[^/]*\\." + regexEscaped(origin.substr(wildcard + 5)) + "/";
        rules.push_back({{"trigger", {{"url-filter", filter}}}, {"action", {{"type", "ignore-previous-rules"}}}});
    }
    return rules.dump();
}

// The default for a controller that takes no scripts. The co_return is not reached, but it makes
// the function a coroutine, so the exception is thrown inside the coroutine's body.
Task<void> HiddenWebViewController::addUserScript(std::string) {
    throw HiddenWebView::StateError("this page takes no user scripts");
    co_return;
}

// The default clears nothing and still succeeds, whatever the kind.
Task<void> HiddenWebView::clearWebsiteData(HiddenWebViewData) { co_return; }

std::optional<std::string> HiddenWebView::platformUserAgent() {
    WebKitSettings* settings = webkit_settings_new();
    const char* agent = webkit_settings_get_user_agent(settings);
    std::optional<std::string> out;
    // The string belongs to the settings object, so it is copied before the unref. A null or empty
    // one gives no value.
    if (agent && *agent) out = agent;
    g_object_unref(settings);
    return out;
}

std::unique_ptr<HiddenWebView> HiddenWebView::create(HiddenWebViewSettings settings, HiddenWebViewRequest request,
                                                     HiddenWebViewCallbacks callbacks) {
    return std::make_unique<HeadlessHiddenWebView>(std::move(settings), std::move(request), std::move(callbacks));
}

// Shared with the pending run and the created callback: either may come after
// the view was disposed.
struct MountedHiddenWebView::State {
    static inline int nextKey = 1;
    // Identifies this view's entry in the host's list, where its position may change as others
    // come and go.
    int key = nextKey++;
    // Borrowed, not owned. A host must outlive the mounted view, whose destructor still edits the
    // host's list; a null host makes run throw.
    HiddenWebViewHost* host = nullptr;
    TimerSource* timers = nullptr;
    Builder build;
    std::function<void(HiddenWebViewController&)> onWebViewCreated;
    std::chrono::milliseconds wait;
    HiddenWebViewController* controller = nullptr;
    // Settled by whichever comes first: the controller's arrival, the time limit or dispose. It is
    // what run waits on.
    Completer<void> created;
    bool running = false;
    bool disposed = false;
    std::unique_ptr<TimerHandle> timeout;
};

MountedHiddenWebView::MountedHiddenWebView(HiddenWebViewHost* host, TimerSource& timers, Builder build,
                                           std::function<void(HiddenWebViewController&)> onWebViewCreated,
                                           std::chrono::milliseconds wait)
    : _state(std::make_shared<State>()) {
    _state->host = host;
    _state->timers = &timers;
    _state->build = std::move(build);
    _state->onWebViewCreated = std::move(onWebViewCreated);
    _state->wait = wait;
}

MountedHiddenWebView::~MountedHiddenWebView() {
    auto ended = dispose();
    (void)ended;
}

Task<void> MountedHiddenWebView::run() {
    // The coroutine holds the state itself, so the lines after the wait do not reach through this
    // object.
    auto state = _state;
    if (state->disposed) throw StateError("HiddenWebView già smontata");
    if (!state->host) throw StateError("Manca HiddenWebViewHost sopra l'app");
    state->running = true;
    std::weak_ptr<State> weak = state;
    // The callback may come late. The destructor disposes, so once the disposed check has passed,
    // this object still exists and its _controller may be written.
    auto page = state->build([weak, this](HiddenWebViewController& controller) {
        auto s = weak.lock();
        if (!s || s->disposed) return;
        s->controller = &controller;
        _controller = &controller;
        // The wait may already have failed on the time limit; a page that arrives after that still
        // sets the controller and reaches the hook.
        if (!s->created.finished()) s->created.complete();
        if (s->onWebViewCreated) s->onWebViewCreated(controller);
    });
    auto list = state->host->mounted();
    list.push_back({state->key, std::move(page)});
    state->host->mountedList().set(std::move(list));
    // Setting the list may already have brought the controller, and then no timer is started.
    if (!state->created.finished()) {
        // The timer ends only the wait: the entry stays in the host's list until dispose.
        state->timeout = state->timers->startOneShot(state->wait, [weak] {
            if (auto s = weak.lock()) {
                s->created.fail(std::make_exception_ptr(TimeoutError("the hidden page was not created in time")));
            }
        });
    }
    Task<void> created = state->created.task();
    co_await created;
    state->timeout.reset();
}

Task<void> MountedHiddenWebView::dispose() {
    // A run still waiting for the page ends now.
    if (!_state->disposed && _state->running && !_state->created.finished()) {
        _state->created.fail(std::make_exception_ptr(StateError("HiddenWebView già smontata")));
    }
    // Set before the list changes, so a created callback that comes from here on returns without
    // effect.
    _state->disposed = true;
    _state->controller = nullptr;
    _controller = nullptr;
    _state->timeout.reset();
    if (_state->host) {
        // The list is edited as a copy and set as a whole. The entry is found by its key, so a
        // second dispose erases nothing.
        auto list = _state->host->mounted();
        std::erase_if(list, [key = _state->key](const HiddenWebViewHost::Entry& e) { return e.key == key; });
        _state->host->mountedList().set(std::move(list));
    }
    return readyTask();
}

HiddenWebViewHost::~HiddenWebViewHost() = default;

}  // namespace bramet
