#pragma once

// The Classic Country song index of this device: the shipped index with the
// pages found here laid over it, and the weekly completion from the site's
// sitemap. New pages (at most 40 a run, one request at a time with a pause
// between two) are tested and kept in "classic_country_additions.txt" in the
// app data folder, with the time of the last complete check and of the last
// run that left pages for later. A run stops at the first sign that the site
// refuses it (401, 403, 429) or that the device is offline; the next one
// waits a day. The load is one shared operation for
// the store's life; a refresh is shared while it runs and outlives the
// screen that started it. Files, parses and page heads are read off the main
// loop. Main loop only.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/data/network/http_client.hpp"
#include "core/domain/date_time.hpp"
#include "core/utils/task.hpp"
#include "features/ug_import/data/services/fetch_site_page.hpp"
#include "features/ug_import/data/services/song_site_endpoints.hpp"
#include "features/ug_import/domain/utils/classic_country_index.hpp"

namespace bramet {

class AssetBundle;
class TimerSource;

// The index as it stands at one moment: immutable, so a search may run on a
// worker while a refresh goes on. Any thread.
struct ClassicCountryIndexSnapshot {
    std::shared_ptr<const ClassicCountryIndex> shipped;
    std::shared_ptr<const ClassicCountryIndex> additions;
    // Pages of the index the site no longer has: left out of searches.
    std::shared_ptr<const std::set<std::string>> gone = std::make_shared<const std::set<std::string>>();

    std::vector<ClassicCountryEntry> search(std::string_view query) const;
    // An entry or a skipped page of either index.
    bool knows(const std::string& page) const;
    std::optional<ClassicCountryEntry> entry(const std::string& page) const;
};

class ClassicCountryIndexStore {
public:
    static constexpr const char* kAsset = "assets/sites/classic_country.txt";
    static constexpr const char* kAdditionsFile = "classic_country_additions.txt";
    static constexpr const char* kSitemapPath = "/V5nxhVw7.xml";
    static constexpr std::size_t kPagesPerRun = 40;
    static constexpr std::size_t kSitemapMaxBytes = 16 * 1024 * 1024;
    // The whole sitemap must arrive within this (a page's own limit if
    // longer): its megabytes take a slow line far longer than a page, and
    // nobody waits on the refresh.
    static constexpr std::chrono::minutes kSitemapTimeout{3};
    static constexpr std::chrono::hours kCheckEvery{24 * 7};
    // After a run that left new pages unseen (or was refused), the next one.
    static constexpr std::chrono::hours kPartialRunEvery{24};
    static constexpr std::chrono::milliseconds kPagePause{2000};

    struct Options {
        std::shared_ptr<HttpClient> client;
        std::shared_ptr<const AssetBundle> assets;
        // The app data folder; called off the main loop, may throw.
        std::function<std::filesystem::path()> dataFolder;
        std::function<DateTime()> clock = [] { return DateTime::nowUtc(); };
        SongSiteEndpoints endpoints;
        SitePageOptions pageOptions;
        // Waits between two page fetches of a run; none waits nothing.
        std::shared_ptr<TimerSource> timers;
        std::chrono::milliseconds pagePause = kPagePause;
    };

    explicit ClassicCountryIndexStore(Options options);

    // The first call reads the shipped index and the additions; every call
    // gets that one result (a shipped index that cannot be read fails it for
    // good). An unreadable additions file is logged and read as empty.
    Task<ClassicCountryIndexSnapshot> load();
    // The index now, with what refreshes added; empty before the load.
    ClassicCountryIndexSnapshot snapshot() const;
    // The number of pages added. A call while a refresh runs joins it. Pages
    // added before a failure stay (and are saved); the check time is set only
    // by a run that covered every new page.
    Task<int> refresh();
    // Refreshes when no complete check happened in the last 7 days and no
    // partial run in the last day; never fails.
    Task<void> refreshIfStale();
    // A page of the index that the site no longer has: searches leave it out
    // from now on (kept in the additions file).
    Task<void> forget(std::string page);

    std::optional<DateTime> lastCheck() const;
    std::optional<DateTime> lastPartialRun() const;
    bool refreshing() const;

private:
    struct State;
    // Statics over the shared state: a refresh outlives the store's owner.
    static Task<ClassicCountryIndexSnapshot> loadOf(const std::shared_ptr<State>& state);
    static Task<int> refreshOf(const std::shared_ptr<State>& state);
    static Task<int> runRefresh(std::shared_ptr<State> state);
    static Task<void> save(std::shared_ptr<State> state);
    std::shared_ptr<State> _state;
};

}  // namespace bramet
