#pragma once

// Reads the results a site's own script writes into a page after it has
// loaded, which a plain download of the page never holds: the page is loaded
// in a hidden browser page and read out as JSON text. At most one read runs:
// a newer read or a cancel makes the older one fail with "Cancelled". Main
// loop only.

#include <string>

#include "core/utils/task.hpp"

namespace bramet {

class SitePageReader {
public:
    virtual ~SitePageReader() = default;
    // Fails with SitePageFormatError "URL non ammesso" for an address outside
    // the site's hosts (nothing is loaded), UgImportException, or a plain
    // error ("Cancelled").
    virtual Task<std::string> read(std::string url) = 0;
    virtual void cancel() = 0;
};

}  // namespace bramet
