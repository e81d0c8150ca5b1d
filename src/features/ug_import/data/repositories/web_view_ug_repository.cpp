/*
 * Reads Ultimate Guitar pages in two steps: the hidden loader extracts a page's data as text, and
 * a worker parses that text into hits, a tab or a playlist. A search may load a second page,
 * because the data of the first can point to an artist page whose tabs then replace the title
 * hits. The coroutines share the loader by pointer and hold their own reference while they wait.
 */
#include "features/ug_import/data/repositories/web_view_ug_repository.hpp"

#include "core/logging/app_logger.hpp"
#include "core/text/text.hpp"
#include "features/ug_import/data/services/parse_on_worker.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"

namespace bramet {

namespace {

Task<std::string> extractDataFromUrl(std::shared_ptr<UGWebViewService> loader, std::string url, std::string label) {
    auto loading = loader->loadAndExtract(std::move(url));
    std::string data = co_await loading;
    // Data of nothing but white space counts as missing, so the parsers are not run on it; the
    // label tells in the message which kind of page failed.
    if (text::trim(data).empty()) {
        throw UgImportException(UgImportFailure::structureChanged, std::nullopt,
                                label + " non trovati (.js-store vuoto)");
    }
    co_return data;
}

}  // namespace

Task<std::vector<UGSearchResult>> WebViewUGRepository::search(std::string query, int page,
                                                              std::optional<std::string> type) {
    auto loader = _loader;  // the repository may go while a page loads
    auto loading = extractDataFromUrl(loader, UgPageData::searchUrl(query, page, type), "dati ricerca");
    auto data = std::make_shared<const std::string>(co_await loading);
    // A query that is a band's name lists that band's tabs; any failure here
    // falls back to the title search.
    std::optional<std::vector<UGSearchResult>> artistResults;
    try {
        // The address comes from the search data already loaded; with none, the artist step is
        // skipped and no second page is loaded.
        const auto artist = UgPageData::artistUrl(*data, query, page, type);
        if (artist) {
            auto artistLoading = extractDataFromUrl(loader, *artist, "dati artista");
            auto artistData = std::make_shared<const std::string>(co_await artistLoading);
            auto parsing = parseOnWorker([artistData] { return UgPageData::parseArtistResults(*artistData); });
            artistResults = co_await parsing;
        }
    } catch (const std::exception& e) {
        AppLogger::debug(std::string("Errore nel controllo redirect artista: ") + e.what(), "UGImport");
    }
    // What counts is whether the artist page was read, not whether it had tabs: an empty artist
    // list is returned as it is, without falling back to the title search.
    if (artistResults) co_return std::move(*artistResults);
    auto parsing = parseOnWorker([data] { return UgPageData::parseSearchResults(*data); });
    std::vector<UGSearchResult> results = co_await parsing;
    co_return results;
}

Task<UGTabContent> WebViewUGRepository::fetchTab(std::string url) {
    auto loader = _loader;
    const std::string normalized = UgPageData::normalizeUrl(url);
    auto loading = extractDataFromUrl(loader, normalized, "dati tab");
    auto data = std::make_shared<const std::string>(co_await loading);
    // The parser gets the same normalized address that was loaded, not the one passed in.
    auto parsing = parseOnWorker([data, normalized] { return UgPageData::parseTabContent(*data, normalized); });
    UGTabContent content = co_await parsing;
    co_return content;
}

Task<UGPlaylist> WebViewUGRepository::fetchSharedPlaylist(std::string url) {
    auto loader = _loader;
    auto loading = extractDataFromUrl(loader, std::move(url), "dati playlist");
    auto data = std::make_shared<const std::string>(co_await loading);
    auto parsing = parseOnWorker([data] { return UgPageData::parseSharedPlaylist(*data); });
    UGPlaylist playlist = co_await parsing;
    co_return playlist;
}

}  // namespace bramet
