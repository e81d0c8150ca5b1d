#pragma once

// The one way the web import loads a site page in a hidden browser page,
// shared by the Ultimate Guitar loader and the site page reader: the host
// name probe, one page at a time (a newer load or a cancel abandons the
// older one), the main document's outcome, the read, and the clean-up of the
// page's data and the page itself on every way a load ends. Each user brings
// its policy: which addresses the page may reach, what it reads, what data it
// clears. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/logging/app_logger.hpp"
#include "core/presentation/hidden_web_view.hpp"
#include "core/providers/timer_source.hpp"
#include "core/utils/task.hpp"
#include "features/ug_import/domain/utils/ug_page_signature.hpp"

namespace bramet {

class HiddenPageLoader {
public:
    using ViewFactory = std::function<std::unique_ptr<HiddenWebView>(HiddenWebViewSettings, HiddenWebViewRequest,
                                                                     HiddenWebViewCallbacks)>;

    // What stays the same for every page of one loader.
    struct Policy {
        LogTag tag;
        std::string logPrefix;  // "ug": "ug_load_error type=…", "ug_http_error status=…"
        // Drops the page's browsing data before the page goes. Never throws.
        std::function<Task<void>(std::shared_ptr<HiddenWebView>)> clearData;
    };

    // One page to load.
    struct Page {
        HiddenWebViewSettings settings;
        HiddenWebViewRequest request;
        // Origins sub-resources may come from; every other one is refused before it leaves.
        std::vector<std::string> allowedResourceOrigins;
        // Whether the page may navigate to an address (redirects included).
        std::function<bool(const std::string&)> allowsNavigation;
        std::function<void(HiddenWebViewController&)> onWebViewCreated;
    };

    struct State;
    class Read;
    // Polls the running page until it has what it came for.
    using Reader = std::function<Task<std::string>(Read)>;

    HiddenPageLoader(Policy policy, std::shared_ptr<TimerSource> timers, std::chrono::milliseconds probeTimeout,
                     ViewFactory factory = {});
    ~HiddenPageLoader();
    HiddenPageLoader(const HiddenPageLoader&) = delete;
    HiddenPageLoader& operator=(const HiddenPageLoader&) = delete;

    // Probes `host` (offline when it does not resolve in time), ends the page
    // of any earlier load, makes and runs the new page, reads it, and ends it
    // unless a newer load already did. Fails with the reader's error, with
    // "Cancelled" when a newer load or a cancel came first, or with the
    // page's own error when it does not run.
    Task<std::string> load(std::string host, Page page, Reader reader);
    // The load running now fails with "Cancelled"; its page ends.
    void cancel();

private:
    std::shared_ptr<State> _state;
};

// What a reader gets of the load it serves.
class HiddenPageLoader::Read {
public:
    Read(std::shared_ptr<State> state, std::uint64_t generation, std::shared_ptr<HiddenWebView> view,
         std::shared_ptr<MainFrameOutcome> outcome, std::shared_ptr<void> waker);

    HiddenWebView& view() const { return *_view; }
    MainFrameOutcome& outcome() const { return *_outcome; }
    // A newer load or a cancel came since this one started.
    bool cancelled() const;
    // Whether this load's page is still the loader's page.
    bool current() const;
    // Waits `delay`, or less when the page's process ends or the load is cancelled.
    Task<void> wait(std::chrono::milliseconds delay) const;
    // The script's value; fails when the page has no controller yet or the script throws.
    Task<nlohmann::json> evaluate(std::string script) const;

private:
    std::shared_ptr<State> _state;
    std::uint64_t _generation;
    std::shared_ptr<HiddenWebView> _view;
    std::shared_ptr<MainFrameOutcome> _outcome;
    std::shared_ptr<void> _waker;
};

// "https://host" and "https://*.host" for each domain: the domain and its subdomains.
std::vector<std::string> httpsOriginsOf(const std::vector<std::string>& domains);

}  // namespace bramet
