#pragma once

// The site page reader: Worship Together's search page loaded in a fresh
// hidden browser page per read, polled until the site's search script has
// written its results, which a script of ours reads out as JSON text
// ([{"url", "title", "heading"}, …]). The page reaches only the site's own
// hosts; its data goes with it. It lives with the UI layer because the web
// view does; the repository above it sees only SitePageReader. Main thread
// only.

#include <chrono>
#include <memory>
#include <string>

#include "core/providers/provider_scope.hpp"
#include "core/providers/timer_source.hpp"
#include "features/ug_import/data/services/site_page_reader.hpp"
#include "features/ug_import/data/services/song_site_endpoints.hpp"
#include "features/ug_import/presentation/providers/hidden_page_loader.hpp"

namespace bramet {

struct SitePageReaderTiming {
    std::chrono::milliseconds pollInterval{400};
    int polls = 50;
    std::chrono::milliseconds probeTimeout{3000};
};

class HeadlessSitePageReader final : public SitePageReader {
public:
    // Polls after a main-document 404 before it counts: the page may still write.
    static constexpr int kPollsAfter404 = 10;

    HeadlessSitePageReader(SongSiteEndpoints endpoints, std::shared_ptr<TimerSource> timers,
                           SitePageReaderTiming timing = {}, HiddenPageLoader::ViewFactory factory = {});
    ~HeadlessSitePageReader() override;

    Task<std::string> read(std::string url) override;
    void cancel() override;

    // Scripts on, DOM storage on (the search script keeps its state there), no images.
    static HiddenWebViewSettings settings();
    // Reads "#cludo-search-results": the empty text until its count is written.
    static const std::string& resultsScript();

    struct State;

private:
    std::shared_ptr<State> _state;
};

// The app's one reader, built on first use, never rebuilt.
extern const Provider<SitePageReader> sitePageReaderProvider;

}  // namespace bramet
