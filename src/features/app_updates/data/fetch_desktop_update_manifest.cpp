/*
 * Downloads the manifest text with one GET and turns every answer but a complete 200 into an
 * HttpError. The coroutine holds the client until the answer is there, so a caller need not keep
 * it alive.
 */
#include "features/app_updates/data/fetch_desktop_update_manifest.hpp"

#include "core/data/network/http_client.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "features/app_updates/domain/desktop_update_settings.hpp"

namespace bramet {

Task<std::string> fetchDesktopUpdateManifest(DesktopUpdateFetch fetch) {
    std::shared_ptr<HttpClient> client = fetch.client ? fetch.client : std::make_shared<SoupHttpClient>();
    HttpRequest request;
    request.url = fetch.url.empty() ? std::string(desktopUpdateManifestUrl()) : fetch.url;
    // Both the caller's address and the build's own can be empty; this stops before any request
    // goes out.
    if (request.url.empty()) throw HttpError(HttpErrorKind::client, "nessun indirizzo per version.json");
    request.timeout = fetch.timeout;
    request.maxBodyBytes = kDesktopUpdateManifestCap;
    request.headers = {{"Accept", "application/json"}};
    // A manifest asked over https is never read from a redirect to http.
    const bool secure = request.url.starts_with("https://");
    // A request that began over http may be sent on to any address isHttpUrl() accepts.
    request.allowRedirect = [secure](std::string_view to) {
        return secure ? to.starts_with("https://") : isHttpUrl(to);
    };
    auto answering = client->get(std::move(request));
    HttpResponse response = co_await answering;
    if (response.status != 200) throw HttpError(HttpErrorKind::client, "HTTP " + std::to_string(response.status));
    // The client reports an overlong body by a flag, so without this check it would pass as a
    // normal answer.
    if (response.bodyTooLarge) throw HttpError(HttpErrorKind::client, "version.json oltre 64 KiB");
    co_return std::move(response.body);
}

}  // namespace bramet
