#pragma once

// Loads one Ultimate Guitar page in a hidden browser page and gives back the
// data the page publishes (its ".js-store" JSON, or the richest JSON answer
// its scripts fetched). At most one load runs: a newer load or a cancel
// makes the older one fail with "Cancelled". Main loop only.

#include <string>

#include "core/utils/task.hpp"

namespace bramet {

class UGWebViewService {
public:
    virtual ~UGWebViewService() = default;
    // Fails with UgImportException, SitePageFormatError("Invalid Ultimate
    // Guitar URL") or a plain error ("Cancelled" and the like).
    virtual Task<std::string> loadAndExtract(std::string url) = 0;
    virtual void cancel() = 0;
};

}  // namespace bramet
