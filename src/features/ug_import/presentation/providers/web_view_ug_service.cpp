/*
 * Loads one song page in a hidden web view and returns the data it carries as text. The load step
 * checks the address, maps it to the one really requested, and gives the page loader its limits
 * and two scripts to run inside the page. Polling then goes on until one of three places holds
 * data: the copy the watcher script kept, the ".js-store" element itself, or a JSON answer the
 * capture script kept; extraction reads them in that same order. What goes wrong on the way is
 * noted in the read's MainFrameOutcome, from which the final exception is made. The coroutines
 * hold the State by shared_ptr, so it outlives the service object while a load is still winding
 * down.
 */
#include "features/ug_import/presentation/providers/web_view_ug_service.hpp"

#include <glib.h>

#include "core/logging/app_logger.hpp"
#include "core/providers/glib_timer_source.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/domain/utils/ug_page_signature.hpp"
#include "features/ug_import/presentation/providers/hidden_page_loader.hpp"

namespace bramet {

namespace {

constexpr auto kWebViewUgServiceTag = "UGImport";

// Runs at the start of every document: keeps the page data the moment the
// ".js-store" element carries it.
constexpr std::string_view kWatcherScript = R"JS((function () {
  function grab() {
    var el = document.querySelector('.js-store');
    var data = el && el.getAttribute('data-content');
    if (data) { window.__ug_raw_js_store = data; return true; }
    return false;
  }
  if (grab()) return;
  var observer = new MutationObserver(function () { if (grab()) observer.disconnect(); });
  observer.observe(document, { childList: true, subtree: true });
})();)JS";

// Keeps the JSON answers of the page's own requests to the site, for pages
// that load their data in the background. Bodies and count are capped: the
// answers are the site's, not ours to trust.
constexpr std::string_view kCaptureScript = R"JS((function () {
  if (window.__ug_fetch_interceptor_installed) return;
  window.__ug_fetch_interceptor_installed = true;
  window.__ug_api_responses = [];
  var DOMAIN = '@DOMAIN@';
  var SERVED = @SERVED@;
  function accepted(u) {
    try {
      var p = new URL(String(u), location.href);
      if (SERVED && p.origin === SERVED) return true;
      var h = p.hostname.toLowerCase();
      return p.protocol === 'https:' && !!h && (h === DOMAIN || h.endsWith('.' + DOMAIN));
    } catch (e) { return false; }
  }
  function keep(u, text) {
    try {
      if (!text || text.length > 8000000 || window.__ug_api_responses.length >= 40) return;
      window.__ug_api_responses.push({ url: String(u), json: JSON.parse(text) });
    } catch (e) {}
  }
  var originalFetch = window.fetch;
  if (originalFetch) {
    window.fetch = function (input) {
      var promise = originalFetch.apply(this, arguments);
      try {
        var u = input && input.url ? input.url : input;
        if (accepted(u)) {
          promise.then(function (r) {
            try { r.clone().text().then(function (t) { keep(u, t); }, function () {}); } catch (e) {}
          }, function () {});
        }
      } catch (e) {}
      return promise;
    };
  }
  var X = window.XMLHttpRequest;
  if (X) {
    var open = X.prototype.open, send = X.prototype.send;
    X.prototype.open = function (method, u) { this._ug_url = u; return open.apply(this, arguments); };
    X.prototype.send = function () {
      var x = this, before = x.onload;
      x.onload = function () {
        try { if (accepted(x._ug_url)) keep(x._ug_url, x.responseText); } catch (e) {}
        if (before) return before.apply(this, arguments);
      };
      return send.apply(this, arguments);
    };
  }
})();)JS";

// The double negation makes the answer a real boolean, which the C++ side needs: it compares the
// JSON result with true, and a returned string would not match.
constexpr std::string_view kCheckScript =
    "(function(){var el=document.querySelector('.js-store');return !!(el&&el.getAttribute('data-content'));})()";
// True once the capture script has kept at least one answer. On a page where that script has not
// run the array is undefined, and the answer is plain false instead of a script error.
constexpr std::string_view kCapturedScript =
    "(function(){var a=window.__ug_api_responses;return !!(a&&a.length>0);})()";
// A missing element or attribute gives an empty string, so a null result in C++ means that the
// script itself gave no answer.
constexpr std::string_view kExtractScript =
    "(function(){var el=document.querySelector('.js-store');return el?(el.getAttribute('data-content')||''):'';})()";
constexpr std::string_view kTitleScript = "(function(){try{return document.title||'';}catch(e){return '';}})()";
// Title and text travel as one JSON string because a script hands back a single value. The text is
// cut to 600 characters, and a page that throws gives an empty string.
constexpr std::string_view kPageInfoScript =
    "(function(){try{var b=document.body;return JSON.stringify({title:document.title||'',"
    "text:b?String(b.innerText||'').substring(0,600):''});}catch(e){return '';}})()";
// Picks the answer with the most top-level keys; on a tie the earlier one stays, because the
// comparison is strict. With answers of 2, 5 and 5 keys the second is returned. An array counts
// one key per element, while a bare string or number counts as 0.
constexpr std::string_view kApiExtractScript = R"JS((function () {
  var a = window.__ug_api_responses;
  if (!a || !a.length) return '';
  var best = null, bestKeys = 0;
  for (var i = 0; i < a.length; i++) {
    var j = a[i].json;
    var k = j && typeof j === 'object' ? Object.keys(j).length : 0;
    if (k > bestKeys) { best = j; bestKeys = k; }
  }
  if (best) return JSON.stringify(best);
  for (var n = 0; n < a.length; n++) {
    var v = a[n].json;
    if (v && (v.store || v.results || v.tab || v.data)) return JSON.stringify(v);
  }
  return '';
})())JS";

// Null becomes empty text, so callers can test for "no value yet" with empty() alone. A string is
// returned without JSON quotes; another kind of value comes back as its JSON text, so the number 5
// gives "5".
std::string scriptTextForm(const nlohmann::json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

// The search goes on behind the text just inserted, so a replacement that contains the marker
// itself is not expanded again. The marker must not be empty: an empty one matches at each
// position and the loop would not end.
std::string replaced(std::string_view text, std::string_view from, const std::string& to) {
    std::string out(text);
    for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) {
        out.replace(at, from.size(), to);
    }
    return out;
}

// Gives a complete script literal: the value with quotes and escapes, or the bare word null. In
// the capture script null makes SERVED falsy, which switches off its extra origin test.
std::string quotedForScript(const std::optional<std::string>& value) {
    return value ? nlohmann::json(*value).dump() : "null";
}

UgImportException isOfflineFailure() { return UgImportException(UgImportFailure::offline); }

// Returns nothing for an address that does not parse or has no host. The host pointer belongs to
// the parsed GUri, so it is copied into the result before the unref frees it.
std::optional<std::string> hostOf(const std::string& url) {
    GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!parsed) return std::nullopt;
    const char* host = g_uri_get_host(parsed);
    std::optional<std::string> out;
    if (host && *host) out = host;
    g_uri_unref(parsed);
    return out;
}

}  // namespace

// What one service needs for its loads, held apart from the service so that a suspended load can
// keep it alive through its own shared_ptr. The user agent pair is static: it is shared by all
// services of the process.
struct WebViewUGService::State {
    SongSiteEndpoints endpoints;
    UgWebViewSecurityPolicy policy;
    UgPageLoaderTiming timing;
    std::unique_ptr<HiddenPageLoader> loader;

    static inline bool userAgentAsked = false;
    static inline std::optional<std::string> userAgent;
};

namespace {

using ServiceState = WebViewUGService::State;

// Each step on its own: one failing never keeps the others from running.
Task<void> clearBrowsingData(std::shared_ptr<HiddenWebView> view) {
    // The view comes in as a shared_ptr by value, which keeps it alive in the coroutine frame
    // while the clearings are awaited. Each kind is paired with the text logged when its step
    // fails.
    const std::pair<HiddenWebViewData, std::string_view> steps[] = {
        {HiddenWebViewData::cookies, "ug_cookie_cleanup_failed"},
        {HiddenWebViewData::storage, "ug_web_storage_cleanup_failed"},
        {HiddenWebViewData::cache, "ug_cache_cleanup_failed"},
    };
    for (const auto& [kind, warning] : steps) {
        try {
            auto clearing = view->clearWebsiteData(kind);
            co_await clearing;
        } catch (const std::exception& e) {
            AppLogger::warning(std::string(warning) + " " + e.what(), kWebViewUgServiceTag);
        }
    }
}

// Asks the platform once per process. The flag is set before the call, so a failure is remembered
// too: later loads get nullopt at once instead of asking and logging again.
std::optional<std::string> platformUserAgent() {
    if (!ServiceState::userAgentAsked) {
        ServiceState::userAgentAsked = true;
        try {
            ServiceState::userAgent = HiddenWebView::platformUserAgent();
        } catch (const std::exception&) {
            AppLogger::warning("ug_default_user_agent_unavailable", kWebViewUgServiceTag);
            ServiceState::userAgent.reset();
        }
    }
    return ServiceState::userAgent;
}

// Returns true as soon as one of the three places holds data, and false when the round limit, a
// cancel or a failure ends the wait. With the default timing, rounds 0 to 59 are played 500 ms
// apart, so a silent page is given up after about 30 seconds plus the time the scripts take.
Task<bool> waitForData(std::shared_ptr<ServiceState> s, HiddenPageLoader::Read read) {
    MainFrameOutcome& outcome = read.outcome();
    for (int round = 0;; ++round) {
        if (round > s->timing.rounds - 1 || read.cancelled()) co_return false;
        // A recorded status other than 404, a failed load or a failure already named ends the wait
        // at once, since more rounds would not change it. A 404 is treated apart below, because
        // such a page may still publish its data.
        if ((outcome.httpStatus && *outcome.httpStatus != 404) || outcome.loadFailed || outcome.failure) {
            co_return false;
        }
        if (outcome.httpStatus == 404) {
            // Counted from the round that first saw the 404, not from the start. If that was round
            // 3, rounds 4 to 12 still look for data and round 13 gives up, as 13 - 3 is more than
            // 9.
            if (!outcome.first404Round) outcome.first404Round = round;
            if (round - *outcome.first404Round > 9) co_return false;
        }
        // Without a controller there is nothing to ask, but the round still counts and the wait
        // below still runs, so the limit holds here too.
        if (read.view().webViewController()) {
            try {
                // The watcher's copy is asked for first: it stays in the window object even if the
                // page removes the element after reading it.
                auto raw = read.evaluate("window.__ug_raw_js_store");
                const nlohmann::json rawValue = co_await raw;
                if (!scriptTextForm(rawValue).empty()) co_return true;
                auto check = read.evaluate(std::string(kCheckScript));
                const nlohmann::json checked = co_await check;
                if (checked == true) co_return true;
                auto captured = read.evaluate(std::string(kCapturedScript));
                const nlohmann::json capturedValue = co_await captured;
                if (capturedValue == true) co_return true;
                // Looks at the title in rounds 8, 12, 16 and so on, after the three data checks
                // found nothing. This lets a block or error page end the wait early instead of
                // using up all the rounds, while a normal page has some seconds to set its title.
                if (round >= 6 && round % 4 == 0) {
                    std::string title;
                    // Has its own handler, so a title that cannot be read leaves an empty text and
                    // does not skip the rest of the round.
                    try {
                        auto reading = read.evaluate(std::string(kTitleScript));
                        const nlohmann::json titleValue = co_await reading;
                        title = scriptTextForm(titleValue);
                    } catch (const std::exception&) {
                    }
                    // A title that names a song page is never matched against the failure
                    // signatures, so a song whose name resembles an error text does not stop its
                    // own import.
                    if (!titleNamesSongPage(title)) {
                        if (const auto failure = failureFromPageSignature(title, "")) {
                            // Stored in the shared outcome, not just returned: failureFor sees it,
                            // skips its own question to the page and builds the exception from the
                            // outcome.
                            outcome.failure = failure;
                            outcome.pageText = title;
                            AppLogger::warning("ug_blocked_early after=" + std::to_string(round * 500) +
                                                   "ms says=" + std::string(nameOf(*failure)),
                                               kWebViewUgServiceTag);
                            co_return false;
                        }
                    }
                }
            } catch (const std::exception&) {
                // A page between documents cannot answer: ask again next round.
            }
        }
        auto waiting = read.wait(s->timing.pollInterval);
        co_await waiting;
    }
}

// An empty text from the script means that no kept answer was usable, and is turned into nullopt
// so that callers cannot take it for data.
Task<std::optional<std::string>> extractFromApiResponses(HiddenPageLoader::Read read) {
    auto running = read.evaluate(std::string(kApiExtractScript));
    const nlohmann::json value = co_await running;
    const std::string text = scriptTextForm(value);
    if (text.empty()) co_return std::nullopt;
    co_return text;
}

// Chooses the exception for a page that gave no data. The page's own words are consulted just when
// nothing more definite is known, that is with no status or a 404, no failed load and no named
// failure; otherwise, or when the words match no signature, the outcome decides.
Task<UgImportException> failureFor(HiddenPageLoader::Read read) {
    const MainFrameOutcome& outcome = read.outcome();
    if ((!outcome.httpStatus || *outcome.httpStatus == 404) && !outcome.loadFailed && !outcome.failure) {
        try {
            auto reading = read.evaluate(std::string(kPageInfoScript));
            const nlohmann::json infoValue = co_await reading;
            const std::string info = scriptTextForm(infoValue);
            // Parsing with exceptions off gives a discarded value for malformed text. That is not
            // an object, so it takes the same way out as an empty answer.
            const auto page = info.empty() ? nlohmann::json() : nlohmann::json::parse(info, nullptr, false);
            if (page.is_object()) {
                const std::string title = page.value("title", std::string());
                const std::string text = page.value("text", std::string());
                const auto failure = failureFromPageSignature(title, text);
                AppLogger::warning(
                    "ug_no_data page_says=" + (failure ? std::string(nameOf(*failure)) : std::string("nothing")),
                    kWebViewUgServiceTag);
                if (failure) co_return UgImportException(*failure, std::nullopt, "la pagina dice: " + title);
            }
        } catch (const std::exception&) {
        }
    }
    co_return read.outcome().toException();
}

// The data of a page that has it, from the first place that holds it.
Task<std::string> extractPageData(HiddenPageLoader::Read read) {
    // Reads the places in the same order as waitForData, so the one that ended the wait is
    // normally the one that answers here.
    auto raw = read.evaluate("window.__ug_raw_js_store");
    const nlohmann::json rawValue = co_await raw;
    std::string data = scriptTextForm(rawValue);
    if (!data.empty()) co_return data;
    auto check = read.evaluate(std::string(kCheckScript));
    const nlohmann::json checked = co_await check;
    if (checked == true) {
        auto extracting = read.evaluate(std::string(kExtractScript));
        const nlohmann::json extracted = co_await extracting;
        if (extracted.is_null()) throw std::runtime_error("JS extraction returned null");
        co_return scriptTextForm(extracted);
    }
    auto capturing = extractFromApiResponses(read);
    std::optional<std::string> captured = co_await capturing;
    // Reached when the wait reported data but none of the places gives any now, for instance
    // because the page changed document in between.
    if (!captured) throw std::runtime_error("Dati trovati ma non estratti correttamente");
    co_return std::move(*captured);
}

// Runs the wait, then either extracts the data or throws. The cancel test comes right after the
// wait, because a cancelled wait also returns false and would otherwise be reported as a failure
// of the page.
Task<std::string> readPageData(std::shared_ptr<ServiceState> s, HiddenPageLoader::Read read) {
    auto waiting = waitForData(s, read);
    const bool hasData = co_await waiting;
    if (read.cancelled()) throw std::runtime_error("Cancelled");
    HiddenWebView& view = read.view();
    if (!view.webViewController()) throw std::runtime_error("WebView controller is null");
    if (!hasData) {
        // One last look before failing: an answer captured after the last round's check still
        // counts.
        auto capturing = extractFromApiResponses(read);
        std::optional<std::string> captured = co_await capturing;
        if (!captured) {
            auto failing = failureFor(read);
            // Named first: g++ 12 mishandles a co_await inside a throw.
            UgImportException failure = co_await failing;
            throw failure;
        }
        // The data is already in hand, so a failure to stop the page must not lose it.
        try {
            view.webViewController()->stopLoading();
        } catch (const std::exception&) {
        }
        co_return std::move(*captured);
    }
    if (read.current()) view.webViewController()->stopLoading();
    auto extracting = extractPageData(read);
    std::string data = co_await extracting;
    // The main document's error status may come in while the page is asked
    // for its data: an error page's data is never taken for the site's answer.
    const MainFrameOutcome& outcome = read.outcome();
    // The same status test as in the wait, 404 again excepted: a page that came with a 404 but did
    // publish data is accepted.
    if ((outcome.httpStatus && *outcome.httpStatus != 404) || outcome.loadFailed) throw outcome.toException();
    co_return data;
}

// Rejects a foreign address before a web view exists, then builds the page description and leaves
// the run to the loader. The address is taken by value because the coroutine may outlive the
// caller's string.
Task<std::string> load(std::shared_ptr<ServiceState> s, std::string url) {
    if (!UgWebViewSecurityPolicy::allowsSiteUri(url)) {
        AppLogger::warning("ug_url_rejected", kWebViewUgServiceTag);
        throw SitePageFormatError("Invalid Ultimate Guitar URL");
    }
    const std::string transport = s->endpoints.transportUrl(SongSite::ultimateGuitar, url);
    // The host comes from the transport address, which can differ from the site's own when the
    // endpoints point elsewhere. One without a host cannot be reached and is reported as offline.
    const auto host = hostOf(transport);
    if (!host) throw isOfflineFailure();

    HiddenPageLoader::Page page;
    page.request = HiddenWebViewRequest{transport,
                                        {{"Accept-Language", "en-US,en;q=0.9"},
                                         {"DNT", "1"},
                                         {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"}}};
    page.settings = WebViewUGService::createSettings(platformUserAgent());
    // A copy, so the navigation callback below carries its own policy and does not reach into the
    // State.
    const UgWebViewSecurityPolicy policy = s->policy;
    // Sub-resources of other origins are never requested: the content filter
    // holds them back before they leave.
    page.allowedResourceOrigins = policy.servedFrom()
                                      ? std::vector<std::string>{*policy.servedFrom()}
                                      : httpsOriginsOf({std::string(UgWebViewSecurityPolicy::kDomain)});
    page.allowsNavigation = [policy](const std::string& uri) { return policy.allowsUri(uri); };
    // The domain marker already stands between quotes in the script and gets plain text, while the
    // served marker stands bare and gets a full literal, since it may have to be null.
    const std::string capture = replaced(replaced(kCaptureScript, "@DOMAIN@", std::string(UgWebViewSecurityPolicy::kDomain)),
                                         "@SERVED@", quotedForScript(policy.servedFrom()));
    page.onWebViewCreated = [capture](HiddenWebViewController& controller) {
        // Both run in each new document before the page's scripts; evaluated
        // now they would only see the blank page before the first load.
        auto watcher = controller.addUserScript(std::string(kWatcherScript));
        auto capturing = controller.addUserScript(capture);
        (void)watcher;
        (void)capturing;
    };
    // The reader holds the shared State, which keeps timing and loader alive for as long as the
    // loader keeps the reader.
    auto loading = s->loader->load(*host, std::move(page),
                                   [s](HiddenPageLoader::Read read) { return readPageData(s, std::move(read)); });
    std::string data = co_await loading;
    co_return data;
}

}  // namespace

WebViewUGService::WebViewUGService(SongSiteEndpoints endpoints, std::shared_ptr<TimerSource> timers,
                                   UgPageLoaderTiming timing, ViewFactory factory)
    : _state(std::make_shared<ServiceState>()) {
    // The policy gets a served origin just when the endpoints lead away from the real site. If
    // both origins are equal it stays empty, and the capture script then accepts nothing but https
    // addresses of the site's domain and its subdomains.
    const std::string realOrigin = "https://www." + std::string(UgWebViewSecurityPolicy::kDomain);
    const std::string origin = endpoints.originOf(SongSite::ultimateGuitar, realOrigin);
    _state->policy = UgWebViewSecurityPolicy(origin == realOrigin ? std::nullopt : std::optional<std::string>(origin));
    // Moved after originOf has been asked; moving earlier would leave that call an emptied object.
    _state->endpoints = std::move(endpoints);
    _state->timing = timing;
    _state->loader = std::make_unique<HiddenPageLoader>(
        HiddenPageLoader::Policy{.tag = kWebViewUgServiceTag, .logPrefix = "ug", .clearData = &clearBrowsingData}, std::move(timers),
        timing.probeTimeout, std::move(factory));
}

WebViewUGService::~WebViewUGService() { cancel(); }

// Hands over the State instead of this, so the coroutine does not touch the service object after
// it is destroyed.
Task<std::string> WebViewUGService::loadAndExtract(std::string url) { return load(_state, std::move(url)); }

void WebViewUGService::cancel() { _state->loader->cancel(); }

// Scripts must stay on: the page publishes its data through them, and the watcher, the capture and
// each question to the page are scripts as well. Images are left out because the page is read and
// not looked at.
HiddenWebViewSettings WebViewUGService::createSettings(const std::optional<std::string>& platformUserAgent) {
    HiddenWebViewSettings settings;
    settings.userAgent = UgWebViewSecurityPolicy::desktopUserAgent(platformUserAgent);
    settings.javaScript = true;
    settings.domStorage = false;
    settings.loadImages = false;
    return settings;
}

// Leaves timing and view factory at the constructor's defaults: a round each 500 ms, 60 rounds,
// and a 3000 ms probe timeout.
const Provider<UGWebViewService> ugWebViewServiceProvider{"ugWebViewService", [](ProviderScope&) {
    return std::make_shared<WebViewUGService>(SongSiteEndpoints::fromEnvironment(),
                                              std::make_shared<GlibTimerSource>());
}};

}  // namespace bramet
