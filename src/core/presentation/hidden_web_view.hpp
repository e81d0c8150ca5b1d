#pragma once

// A browser page the user never sees, for importers that need a site's
// scripts to run before they read it: made once per page load, run, worked
// through its controller, disposed. Main thread only.
//
// Two forms hide behind it. On this desktop it is always headless: a WebKit
// page in an off-screen window (HeadlessWebPage). The mounted form puts a
// page into the UI tree, out of sight, inside the app-wide HiddenWebViewHost;
// it stays idle here, kept for platforms whose pages need a place on screen.
//
//     auto page = HiddenWebView::create({...});
//     co_await page->run();
//     auto title = co_await page->webViewController()->evaluate("document.title");
//     co_await page->dispose();

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/providers/timer_source.hpp"
#include "core/utils/task.hpp"

namespace bramet {

struct HiddenWebViewSettings {
    std::optional<std::string> userAgent;
    bool javaScript = true;
    bool domStorage = true;
    bool loadImages = true;
};

// The kinds of website data a page's own store can drop.
enum class HiddenWebViewData { cookies, storage, cache };

struct HiddenWebViewRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
};

enum class HiddenNavigationDecision { allow, cancel };

// The page's controller: script evaluation and stopping the load.
class HiddenWebViewController {
public:
    virtual ~HiddenWebViewController() = default;
    // The script's value as JSON (null for undefined); fails when the script throws.
    virtual Task<nlohmann::json> evaluate(std::string script) = 0;
    virtual void stopLoading() = 0;
    // A script run at the start of every main-frame document from now on,
    // before the page's own scripts. Fails where the page cannot take one.
    virtual Task<void> addUserScript(std::string source);
};

struct HiddenWebViewCallbacks {
    // A resource failed to load (the page, or a part of it).
    std::function<void(const std::string& uri, const std::string& error)> onError;
    // A resource answered with an HTTP error status (400 and up).
    std::function<void(const std::string& uri, int status)> onHttpError;
    // A server's certificate is not trusted. The load always ends: the hook is
    // told, it cannot let the page through.
    std::function<void(const std::string& uri)> onServerTrustChallenge;
    // Sub-resources from these origins ("https://cdn.example.org", or
    // "https://*.example.org" for any subdomain) load; every other one is
    // blocked by a content filter before it is requested. None: everything loads.
    std::optional<std::vector<std::string>> allowedResourceOrigins;
    // Asked for each navigation; none: every navigation is allowed.
    std::function<HiddenNavigationDecision(const std::string& uri)> decideNavigation;
    // Called with the controller once the page exists.
    std::function<void(HiddenWebViewController&)> onWebViewCreated;
    // The page's own document answered with an HTTP error status (400 and up).
    std::function<void(int status)> onMainFrameHttpError;
    // The process that renders the page ended: the page will never finish.
    std::function<void()> onWebProcessTerminated;
};

// The rules of a WebKit content filter that block every web load except
// those of the given origins.
std::string hiddenWebViewBlockerRules(const std::vector<std::string>& allowedOrigins);

class HiddenWebViewHost;

class HiddenWebView {
public:
    // The error of a mounted run without a host, or after dispose.
    class StateError : public std::logic_error {
    public:
        using std::logic_error::logic_error;
    };
    class TimeoutError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    virtual ~HiddenWebView() = default;

    // The headless page on this desktop. Loads nothing before run().
    static std::unique_ptr<HiddenWebView> create(HiddenWebViewSettings settings, HiddenWebViewRequest request,
                                                 HiddenWebViewCallbacks callbacks);

    // Starts the page: it loads the initial request.
    virtual Task<void> run() = 0;
    // The page's controller; none before the page exists and after dispose.
    virtual HiddenWebViewController* webViewController() = 0;
    // Ends the page. Twice is harmless.
    virtual Task<void> dispose() = 0;
    // Drops one kind of the page's website data (its store is its own, so no
    // other page loses anything). Nothing to drop after dispose.
    virtual Task<void> clearWebsiteData(HiddenWebViewData kind);
    // The user agent the platform's web view sends by default, or none.
    static std::optional<std::string> platformUserAgent();
};

// The mounted form: the page is built by `build`, which is handed a "created"
// callback it calls with the page's controller once the page exists; `run`
// gives the host the page under this view's key and waits for that call at
// most 15 seconds.
class MountedHiddenWebView final : public HiddenWebView {
public:
    using Created = std::function<void(HiddenWebViewController&)>;
    // Builds the mounted page (an opaque handle the host keeps in its list).
    using Builder = std::function<std::shared_ptr<void>(Created created)>;

    MountedHiddenWebView(HiddenWebViewHost* host, TimerSource& timers, Builder build,
                         std::function<void(HiddenWebViewController&)> onWebViewCreated = {},
                         std::chrono::milliseconds wait = std::chrono::seconds(15));
    ~MountedHiddenWebView() override;

    Task<void> run() override;
    HiddenWebViewController* webViewController() override { return _controller; }
    Task<void> dispose() override;

private:
    struct State;
    std::shared_ptr<State> _state;
    HiddenWebViewController* _controller = nullptr;
};

// Holds the mounted pages around the app (root chain slot 1). On this desktop
// nothing is ever mounted: it only passes its child through.
class HiddenWebViewHost {
public:
    struct Entry {
        int key = 0;
        std::shared_ptr<void> page;
        bool operator==(const Entry&) const = default;
    };

    HiddenWebViewHost() = default;
    ~HiddenWebViewHost();

    const std::vector<Entry>& mounted() const { return _mounted.get(); }
    Observable<std::vector<Entry>>& mountedList() { return _mounted; }

private:
    Observable<std::vector<Entry>> _mounted;
};

// The app's one host, kept by the root chain's first slot.
inline const Provider<HiddenWebViewHost> hiddenWebViewHostProvider{
    "hiddenWebViewHost", [](ProviderScope&) { return std::make_shared<HiddenWebViewHost>(); }};

}  // namespace bramet
