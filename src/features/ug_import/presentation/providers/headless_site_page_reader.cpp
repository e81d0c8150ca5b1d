/*
 * Gets a song site's search results by loading its page in a hidden web view and asking that page,
 * round after round, for what its script has written. A read checks the address, maps it to the
 * one really loaded, describes the page and its limits to HiddenPageLoader, and passes poll as the
 * reader. Endpoints, timing and the loader sit in a shared State that the running coroutines also
 * hold. One loader serves all reads of an object, so a newer read takes the place of an older one.
 */
#include "features/ug_import/presentation/providers/headless_site_page_reader.hpp"

#include <glib.h>

#include "core/logging/app_logger.hpp"
#include "core/providers/glib_timer_source.hpp"
#include "core/text/text.hpp"
#include "features/ug_import/data/repositories/worship_together_repository.hpp"
#include "features/ug_import/data/services/url_origin.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"

namespace bramet {

namespace {

constexpr auto kHeadlessSitePageReaderTag = "SiteReader";

}  // namespace

struct HeadlessSitePageReader::State {
    SongSiteEndpoints endpoints;
    SitePageReaderTiming timing;
    // Where the site's pages come from when they are moved (a loopback fake): allowed too.
    std::optional<std::string> servedFrom;
    std::unique_ptr<HiddenPageLoader> loader;

    // Both addresses must parse as origins for the second test to pass; one that does not parse is
    // refused.
    bool allows(const std::string& url) const {
        if (WorshipTogetherRepository::allows(url)) return true;
        if (!servedFrom) return false;
        const auto origin = urlOriginOf(url);
        const auto served = urlOriginOf(*servedFrom);
        return origin && served && origin->sameAs(*served);
    }
};

namespace {

using ReaderState = HeadlessSitePageReader::State;

// Cookies, then storage; the first failure is told and ends the clean-up.
Task<void> clearSiteData(std::shared_ptr<HiddenWebView> view) {
    try {
        auto cookies = view->clearWebsiteData(HiddenWebViewData::cookies);
        co_await cookies;
        auto storage = view->clearWebsiteData(HiddenWebViewData::storage);
        co_await storage;
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("site_cleanup_failed ") + e.what(), kHeadlessSitePageReaderTag);
    }
}

// A round looks for a failure, asks the script, then waits. With the default timing that is 50
// rounds of 400 ms, about 20 seconds plus the time the evaluations take.
Task<std::string> poll(std::shared_ptr<ReaderState> s, HiddenPageLoader::Read read) {
    MainFrameOutcome& outcome = read.outcome();
    const auto showsFailure = [&outcome] {
        return (outcome.httpStatus && *outcome.httpStatus != 404) || outcome.loadFailed || outcome.failure;
    };
    for (int index = 0;; ++index) {
        // A 404 first seen late does not reach its own limit: seen in round 45 of 50, it ends here
        // as structureChanged, because showsFailure leaves 404 out.
        if (index >= s->timing.polls) {
            if (showsFailure()) throw outcome.toException();
            throw UgImportException(UgImportFailure::structureChanged, std::nullopt,
                                    "la pagina non ha scritto i risultati");
        }
        // Checked before the view is used, since a newer load may already be ending it.
        if (read.cancelled()) throw std::runtime_error("Cancelled");
        if (showsFailure()) throw outcome.toException();
        if (outcome.httpStatus == 404) {
            if (!outcome.first404Round) outcome.first404Round = index;
            // A 404 first seen in round 3 is thrown in round 13, unless results turn up in
            // between.
            if (index - *outcome.first404Round >= HeadlessSitePageReader::kPollsAfter404) {
                throw outcome.toException();
            }
        }
        // A view without a controller uses up a round like any other.
        if (read.view().webViewController()) {
            std::string text;
            try {
                // A search without hits gives the text "[]", which is not empty and so ends the
                // polling. A missing results box, or a missing or blank count, gives the empty
                // text and leads to another round.
                auto evaluating = read.evaluate(HeadlessSitePageReader::resultsScript());
                const nlohmann::json value = co_await evaluating;
                if (value.is_string()) text = value.get<std::string>();
            } catch (const std::exception&) {
                // A page between documents cannot answer: ask again at the next poll.
            }
            // The main document's error may have come in during the evaluation.
            if (!text.empty() && showsFailure()) throw outcome.toException();
            if (!text.empty()) co_return text;

        }
        auto waiting = read.wait(s->timing.pollInterval);
        co_await waiting;
    }
}

Task<std::string> readPage(std::shared_ptr<ReaderState> s, std::string url) {
    // The site's own address is checked, before transportUrl may turn it into one on another host.
    if (!WorshipTogetherRepository::allows(url)) {
        AppLogger::warning("site_url_rejected", kHeadlessSitePageReaderTag);
        throw SitePageFormatError("URL non ammesso");
    }
    const std::string transport = s->endpoints.transportUrl(SongSite::worshipTogether, url);
    const auto origin = urlOriginOf(transport);
    // Without a host there is nothing to look up, so this counts as offline.
    if (!origin || origin->host.empty()) throw UgImportException(UgImportFailure::offline);

    HiddenPageLoader::Page page;
    page.settings = HeadlessSitePageReader::settings();
    page.request = HiddenWebViewRequest{transport, {}};
    // Everything else is refused before a byte leaves for it.
    page.allowedResourceOrigins = httpsOriginsOf(WorshipTogetherRepository::allowedDomains());
    if (s->servedFrom) page.allowedResourceOrigins.push_back(*s->servedFrom);
    page.allowsNavigation = [s](const std::string& uri) { return s->allows(uri); };
    auto loading = s->loader->load(origin->host, std::move(page),
                                   [s](HiddenPageLoader::Read read) { return poll(s, std::move(read)); });
    std::string json = co_await loading;
    co_return json;
}

}  // namespace

HeadlessSitePageReader::HeadlessSitePageReader(SongSiteEndpoints endpoints, std::shared_ptr<TimerSource> timers,
                                               SitePageReaderTiming timing, HiddenPageLoader::ViewFactory factory)
    : _state(std::make_shared<ReaderState>()) {
    const std::string realOrigin = "https://www." + std::string(SongSite::worshipTogether.host());
    const std::string origin = endpoints.originOf(SongSite::worshipTogether, realOrigin);
    // Set only when the endpoints really move the site; otherwise the repository's rule alone
    // decides.
    if (origin != realOrigin) _state->servedFrom = origin;
    // Moved from only now, after originOf has used it.
    _state->endpoints = std::move(endpoints);
    _state->timing = timing;
    _state->loader = std::make_unique<HiddenPageLoader>(
        HiddenPageLoader::Policy{.tag = kHeadlessSitePageReaderTag, .logPrefix = "site", .clearData = &clearSiteData}, std::move(timers),
        timing.probeTimeout, std::move(factory));
}

// A running read holds the state, and with it the loader, so destroying this object would not stop
// the read by itself.
HeadlessSitePageReader::~HeadlessSitePageReader() { cancel(); }

Task<std::string> HeadlessSitePageReader::read(std::string url) { return readPage(_state, std::move(url)); }

void HeadlessSitePageReader::cancel() { _state->loader->cancel(); }

HiddenWebViewSettings HeadlessSitePageReader::settings() {
    static const HiddenWebViewSettings kSettings{
        .userAgent = std::nullopt, .javaScript = true, .domStorage = true, .loadImages = false};
    return kSettings;
}

const std::string& HeadlessSitePageReader::resultsScript() {
    // The href property gives the full address as the browser resolves it, even where the page
    // wrote a relative one. Links without "/songs/" in their attribute are left out, and runs of
    // white space in a heading shrink to one blank: "Two   Words " becomes "Two Words".
    static const std::string kScript = R"JS((function () {
  var root = document.getElementById('cludo-search-results');
  if (!root) return '';
  var count = root.querySelector('.search-result-count');
  if (!count || !String(count.textContent || '').trim()) return '';
  var links = root.querySelectorAll('li.search-results-item a[href*="/songs/"]');
  var hits = [];
  for (var i = 0; i < links.length; i++) {
    var a = links[i];
    var h = a.querySelector('h2');
    hits.push({
      url: a.href,
      title: a.getAttribute('title') || '',
      heading: h ? String(h.textContent || '').replace(/\s+/g, ' ').trim() : ''
    });
  }
  return JSON.stringify(hits);
})())JS";
    return kScript;
}

// Timing and view factory keep their defaults; the empty factory makes the loader use
// HiddenWebView::create.
const Provider<SitePageReader> sitePageReaderProvider{"sitePageReader", [](ProviderScope&) {
    return std::make_shared<HeadlessSitePageReader>(SongSiteEndpoints::fromEnvironment(),
                                                    std::make_shared<GlibTimerSource>());
}};

}  // namespace bramet
