#pragma once

// Downloads one song-site page over the shared HTTP client: a GET asking for
// HTML, at most 15 s. Every failure is an UgImportException (offline for no
// connection, siteUnavailable for a time-out, a transport error or a body
// over the cap, by status otherwise), except what `onError` throws. The body
// is read in its charset on a worker. Main loop only; never blocks it.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "core/data/network/http_client.hpp"
#include "core/utils/task.hpp"

namespace bramet {

struct SitePageOptions {
    // Told of a non-200 answer (status, decoded body) before it fails; what
    // it throws fails the fetch instead.
    std::function<void(int status, const std::string& body)> onError;
    std::chrono::milliseconds timeout{15000};
    std::size_t maxBodyBytes = 4 * 1024 * 1024;
};

// Whether a redirect of a page fetched from `from` to `to` is followed: only
// within the site (the same host, or another host of the same song site),
// never from https to http.
bool sitePageRedirectStays(std::string_view from, std::string_view to);

// `label` names the fetched thing in the time-out's detail ("la ricerca",
// "la pagina del brano").
Task<std::string> fetchSitePage(HttpClient& client, std::string url, std::string label, SitePageOptions options = {});

}  // namespace bramet
