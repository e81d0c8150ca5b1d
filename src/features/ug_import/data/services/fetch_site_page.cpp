#include "features/ug_import/data/services/fetch_site_page.hpp"

#include "core/utils/uri.hpp"
#include "features/songs/domain/song_site.hpp"
#include "features/ug_import/data/services/parse_on_worker.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/domain/utils/site_page_text.hpp"

namespace bramet {

// A page may move within its site (to https, to "www." or off it), never to
// another host (or another port of its own): a redirect elsewhere would have the app read, and store as a
// song, whatever that host serves. Nor from https back to http.
bool sitePageRedirectStays(std::string_view from, std::string_view to) {
    const auto origin = Uri::parse(from);
    const auto target = Uri::parse(to);
    if (!origin || !target || target->host().empty() || !target->userInfo().empty()) return false;
    if (target->scheme() != "https" && !(target->scheme() == "http" && origin->scheme() == "http")) return false;
    if (target->host() == origin->host() && target->port() == origin->port()) return true;
    const auto site = SongSite::ofUrl(from);
    return site && SongSite::ofUrl(to) == site;
}

Task<std::string> fetchSitePage(HttpClient& client, std::string url, std::string label, SitePageOptions options) {
    HttpRequest request;
    request.url = std::move(url);
    request.headers = {{"Accept", "text/html"}};
    request.timeout = options.timeout;
    request.maxBodyBytes = options.maxBodyBytes;
    request.allowRedirect = [from = request.url](std::string_view to) { return sitePageRedirectStays(from, to); };
    HttpResponse response;
    try {
        response = co_await client.get(std::move(request));
    } catch (const HttpError& e) {
        switch (e.kind()) {
            case HttpErrorKind::socket: throw UgImportException(UgImportFailure::offline);
            case HttpErrorKind::timeout:
                throw UgImportException(UgImportFailure::siteUnavailable, std::nullopt, label + " non è arrivata");
            case HttpErrorKind::client:
                throw UgImportException(UgImportFailure::siteUnavailable, std::nullopt, std::string(e.what()));
        }
        throw;
    }
    // A page past the cap is never read: it is no song page, and parsing it
    // would only cost memory.
    if (response.bodyTooLarge) {
        throw UgImportException(UgImportFailure::siteUnavailable, response.status == 200 ? std::nullopt
                                                                                          : std::optional(response.status),
                                "pagina troppo grande");
    }
    // Decoding a page of some megabytes takes tens of milliseconds: on a
    // worker, with the bytes and the content type moved there.
    auto decoding = parseOnWorker([bytes = std::move(response.body), type = response.header("Content-Type")] {
        return decodeSitePage(bytes, type);
    });
    std::string body = co_await decoding;
    if (response.status == 200) co_return body;
    if (options.onError) options.onError(response.status, body);
    throw UgImportException::fromHttpStatus(response.status);
}

}  // namespace bramet
