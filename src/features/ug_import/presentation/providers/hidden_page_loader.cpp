/*
 * Runs hidden browser pages one at a time and lets a caller's reader take text out of them. A load
 * looks up the host, takes a new generation number, ends the earlier page, runs its own view,
 * hands the reader a Read, and then ends the view. A newer load or a cancel raises the generation
 * and empties the current page, which is how the older load learns it has lost. Page signals write
 * into a MainFrameOutcome that the reader checks between its waits, and a Waker cuts such a wait
 * short. The coroutines share the State, so they can finish after the loader is gone.
 */
#include "features/ug_import/presentation/providers/hidden_page_loader.hpp"

#include <gio/gio.h>

#include "core/data/database/main_loop_post.hpp"
#include "core/logging/app_logger.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"

namespace bramet {

namespace {

// Cuts a poll's wait short. Woken from the main loop, never from inside the
// engine's signal that asked for it.
struct Waker {
    // The wait in progress, set by Read::wait and empty between waits; a wake that finds it empty
    // does nothing.
    std::optional<Completer<void>> pending;

    static void wake(const std::shared_ptr<Waker>& waker) {
        // Held weakly because the load may be over by the time the main loop runs this.
        postToMainContext(nullptr, [weak = std::weak_ptr<Waker>(waker)] {
            auto w = weak.lock();
            if (w && w->pending && !w->pending->finished()) w->pending->complete();
        });
    }
};

UgImportException offline() { return UgImportException(UgImportFailure::offline); }

// The host name looked up before any page is made: a machine without network
// fails at once as offline instead of after a whole round of polls.
Task<void> probeHost(std::string host, TimerSource& timers, std::chrono::milliseconds timeout) {
    Completer<void> done;
    GCancellable* cancellable = g_cancellable_new();
    struct Lookup {
        Completer<void> done;
    };
    // The callback gets its own heap copy of the Completer and frees it itself: after a timeout it
    // still runs, when this coroutine may be long gone.
    g_resolver_lookup_by_name_async(
        g_resolver_get_default(), host.c_str(), cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Lookup> lookup(static_cast<Lookup*>(data));
            GError* error = nullptr;
            GList* addresses = g_resolver_lookup_by_name_finish(G_RESOLVER(source), result, &error);
            // The reason is dropped, since a lookup that fails in whatever way is reported as
            // offline.
            g_clear_error(&error);
            bool usable = false;
            if (addresses) {
                gchar* first = g_inet_address_to_string(G_INET_ADDRESS(addresses->data));
                usable = first && *first;
                g_free(first);
            }
            g_resolver_free_addresses(addresses);
            // The timeout came first; what was left to do here was freeing the result.
            if (lookup->done.finished()) return;
            if (usable) lookup->done.complete();
            else lookup->done.fail(std::make_exception_ptr(offline()));
        },
        new Lookup{done});
    auto timer = timers.startOneShot(timeout, [done, cancellable]() mutable {
        if (!done.finished()) done.fail(std::make_exception_ptr(offline()));
        g_cancellable_cancel(cancellable);
    });
    Task<void> looked = done.task();
    try {
        co_await looked;
    } catch (...) {
        // The timer's callback holds the bare cancellable pointer, so the timer goes before the
        // reference is released.
        timer.reset();
        g_object_unref(cancellable);
        throw;
    }
    timer.reset();
    g_object_unref(cancellable);
}

}  // namespace

struct HiddenPageLoader::State {
    Policy policy;
    std::shared_ptr<TimerSource> timers;
    std::chrono::milliseconds probeTimeout{3000};
    ViewFactory factory;
    // Number of the newest load or cancel. A load given 4 counts as cancelled once a cancel has
    // made this 5.
    std::uint64_t generation = 0;
    // The page that still has to be ended. Whoever empties this field takes over ending the page,
    // so two parties do not both do it.
    std::shared_ptr<HiddenWebView> current;
    // Belongs to the load that bumped last; bump empties it, so a load is woken this way once.
    std::shared_ptr<Waker> currentWaker;

    // A newer load or a cancel: the running load notices at once.
    std::uint64_t bump() {
        // Raised before the wake, so that the woken reader finds cancelled() true.
        ++generation;
        if (auto waker = std::exchange(currentWaker, nullptr)) Waker::wake(waker);
        return generation;
    }
};

namespace {

using LoaderState = HiddenPageLoader::State;

// Stops the page, drops its data while its store still exists, then disposes
// it; each step on its own, so one failing never keeps the others from running.
Task<void> endView(std::shared_ptr<LoaderState> s, std::shared_ptr<HiddenWebView> view) {
    if (!view) co_return;
    try {
        if (auto* controller = view->webViewController()) controller->stopLoading();
    } catch (const std::exception&) {
    }
    if (s->policy.clearData) {
        try {
            auto clearing = s->policy.clearData(view);
            co_await clearing;
        } catch (const std::exception& e) {
            AppLogger::warning(s->policy.logPrefix + "_cleanup_failed " + e.what(), s->policy.tag);
        }
    }
    try {
        auto disposing = view->dispose();
        co_await disposing;
    } catch (const std::exception& e) {
        AppLogger::warning(s->policy.logPrefix + "_webview_dispose_failed " + e.what(), s->policy.tag);
    }
}

// Moves the origins, the navigation rule and the creation hook out of the page; what the caller
// still needs from it must be something else.
HiddenWebViewCallbacks callbacksFor(const std::shared_ptr<LoaderState>& s, HiddenPageLoader::Page& page,
                                    const std::shared_ptr<MainFrameOutcome>& outcome,
                                    const std::shared_ptr<Waker>& waker) {
    HiddenWebViewCallbacks callbacks;
    const LogTag tag = s->policy.tag;
    const std::string prefix = s->policy.logPrefix;
    // Signals that arrive after the load has let go of its outcome find nothing here and are
    // ignored.
    std::weak_ptr<MainFrameOutcome> weakOutcome = outcome;
    callbacks.onError = [weakOutcome, tag, prefix](const std::string&, const std::string& error) {
        if (auto o = weakOutcome.lock()) {
            AppLogger::warning(prefix + "_load_error type=" + error, tag);
            o->loadFailed = true;
        }
    };
    callbacks.onMainFrameHttpError = [weakOutcome, tag, prefix](int status) {
        if (auto o = weakOutcome.lock()) {
            AppLogger::warning(prefix + "_http_error status=" + std::to_string(status), tag);
            o->httpStatus = status;  // a later error replaces an earlier one
        }
    };
    // The page will never finish: the load ends now, not after its polls.
    callbacks.onWebProcessTerminated = [weakOutcome, tag, prefix, waker] {
        if (auto o = weakOutcome.lock()) {
            AppLogger::warning(prefix + "_load_error type=web_process_terminated", tag);
            // Set before the wake, so the reader sees the failure in the round that the wake
            // starts.
            o->loadFailed = true;
            Waker::wake(waker);
        }
    };
    // A certificate the engine could not verify is never accepted: the load stays failed.
    callbacks.onServerTrustChallenge = [](const std::string&) {};
    callbacks.allowedResourceOrigins = std::move(page.allowedResourceOrigins);
    callbacks.decideNavigation = [allows = std::move(page.allowsNavigation), tag, prefix](const std::string& uri) {
        // A page that brings no rule may not navigate at all.
        if (allows && allows(uri)) return HiddenNavigationDecision::allow;
        AppLogger::warning(prefix + "_navigation_blocked", tag);
        return HiddenNavigationDecision::cancel;
    };
    callbacks.onWebViewCreated = std::move(page.onWebViewCreated);
    return callbacks;
}

Task<std::string> loadPage(std::shared_ptr<LoaderState> s, std::string host, HiddenPageLoader::Page page,
                           HiddenPageLoader::Reader reader) {
    auto probing = probeHost(std::move(host), *s->timers, s->probeTimeout);
    co_await probing;

    // Taken after the probe, so a load whose host cannot be found leaves an earlier page running
    // undisturbed.
    const std::uint64_t mine = s->bump();
    auto outcome = std::make_shared<MainFrameOutcome>();
    auto waker = std::make_shared<Waker>();
    // Must follow the bump, which would otherwise wake and drop this waker instead of the earlier
    // load's.
    s->currentWaker = waker;
    // The page of an earlier load goes before this one's is made.
    if (auto previous = std::exchange(s->current, nullptr)) {
        auto ending = endView(s, previous);
        co_await ending;
    }
    // Another load or a cancel may have come while the earlier page was ending; stopping here
    // avoids making a view that nobody wants.
    if (s->generation != mine) throw std::runtime_error("Cancelled");

    HiddenWebViewSettings settings = page.settings;
    HiddenWebViewRequest request = std::move(page.request);
    HiddenWebViewCallbacks callbacks = callbacksFor(s, page, outcome, waker);
    std::shared_ptr<HiddenWebView> view = s->factory(std::move(settings), std::move(request), std::move(callbacks));
    // Registered before run(), so that a cancel during the start already finds the page and ends
    // it.
    s->current = view;
    std::exception_ptr failure;
    std::string data;
    try {
        auto running = view->run();
        co_await running;
        auto reading = reader(HiddenPageLoader::Read(s, mine, view, outcome, waker));
        data = co_await reading;
    } catch (...) {
        // Kept for later because C++ allows no co_await inside a catch handler, and the page has
        // to be ended before the error goes on.
        failure = std::current_exception();
    }
    // A newer load or a cancel took the page already: it ends the page, not this one.
    if (s->current == view) {
        s->current.reset();
        auto ending = endView(s, view);
        co_await ending;
    }
    if (failure) std::rethrow_exception(failure);
    co_return data;
}

}  // namespace

HiddenPageLoader::HiddenPageLoader(Policy policy, std::shared_ptr<TimerSource> timers,
                                   std::chrono::milliseconds probeTimeout, ViewFactory factory)
    : _state(std::make_shared<LoaderState>()) {
    _state->policy = std::move(policy);
    _state->timers = std::move(timers);
    _state->probeTimeout = probeTimeout;
    _state->factory = factory ? std::move(factory) : ViewFactory(&HiddenWebView::create);
}

// Running loads hold the state themselves, so they have to be told to stop.
HiddenPageLoader::~HiddenPageLoader() { cancel(); }

Task<std::string> HiddenPageLoader::load(std::string host, Page page, Reader reader) {
    return loadPage(_state, std::move(host), std::move(page), std::move(reader));
}

void HiddenPageLoader::cancel() {
    _state->bump();
    if (auto view = std::exchange(_state->current, nullptr)) {
        // Nobody waits for this clean-up; its coroutine has its own hold on the state and the
        // view.
        auto ending = endView(_state, view);
        (void)ending;
    }
}

// The waker comes as a void pointer because its type is private to this source file; wait casts it
// back.
HiddenPageLoader::Read::Read(std::shared_ptr<LoaderState> state, std::uint64_t generation,
                             std::shared_ptr<HiddenWebView> view, std::shared_ptr<MainFrameOutcome> outcome,
                             std::shared_ptr<void> waker)
    : _state(std::move(state)),
      _generation(generation),
      _view(std::move(view)),
      _outcome(std::move(outcome)),
      _waker(std::move(waker)) {}

bool HiddenPageLoader::Read::cancelled() const { return _state->generation != _generation; }

bool HiddenPageLoader::Read::current() const { return _state->current == _view; }

// The timer and the waker both hold this wait's Completer, and whichever comes first ends the
// wait. The caller is not told which, so it must check for cancellation and failure afterwards.
Task<void> HiddenPageLoader::Read::wait(std::chrono::milliseconds delay) const {
    auto waker = std::static_pointer_cast<Waker>(_waker);
    Completer<void> done;
    // Stored before the wait begins, or a wake would have nothing to complete.
    waker->pending = done;
    auto handle = _state->timers->startOneShot(delay, [done]() mutable {
        if (!done.finished()) done.complete();
    });
    Task<void> waited = done.task();
    co_await waited;
    // After an early wake the timer is still running; dropping its handle ends it.
    handle.reset();
    waker->pending.reset();
}

Task<nlohmann::json> HiddenPageLoader::Read::evaluate(std::string script) const {
    auto* controller = _view->webViewController();
    if (!controller) throw std::runtime_error("WebView controller is null");
    auto running = controller->evaluate(std::move(script));
    nlohmann::json value = co_await running;
    co_return value;
}

std::vector<std::string> httpsOriginsOf(const std::vector<std::string>& domains) {
    std::vector<std::string> origins;
    // Two entries per domain, because the wildcard form stands for subdomains and not for the
    // domain itself: 2 domains give 4 origins.
    for (const auto& domain : domains) {
        origins.push_back("https://" + domain);
        origins.push_back("https://*." + domain);
    }
    return origins;
}

}  // namespace bramet
