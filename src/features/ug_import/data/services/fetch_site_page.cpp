#include "features/ug_import/data/services/fetch_site_page.hpp"

#include "features/ug_import/data/services/parse_on_worker.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/domain/utils/site_page_text.hpp"

namespace bramet {

Task<std::string> fetchSitePage(HttpClient& client, std::string url, std::string label, SitePageOptions options) {
    HttpRequest request;
    request.url = std::move(url);
    request.headers = {{"Accept", "text/html"}};
    request.timeout = options.timeout;
    request.maxBodyBytes = options.maxBodyBytes;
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
