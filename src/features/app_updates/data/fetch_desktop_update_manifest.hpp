#pragma once

// Reads the version manifest's text from the maker's download server. The
// body is capped at 64 KiB: a manifest is a few hundred bytes, and a server
// that sends more is not trusted with the memory. Main thread only.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "core/utils/task.hpp"

namespace bramet {

class HttpClient;

struct DesktopUpdateFetch {
    // None: a client made for this request and closed when it ends.
    std::shared_ptr<HttpClient> client;
    // Empty: the build's manifest address.
    std::string url;
    std::chrono::milliseconds timeout{10000};
};

inline constexpr std::size_t kDesktopUpdateManifestCap = 64 * 1024;

// The manifest text; fails with HttpError on a transport failure, a
// time-out, a status other than 200 ("HTTP 404") or a body past the cap.
Task<std::string> fetchDesktopUpdateManifest(DesktopUpdateFetch fetch = {});

}  // namespace bramet
