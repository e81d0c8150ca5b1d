#pragma once

// Song page links of Classic Country Song Lyrics: "/<name>.html" on the
// site's host, with "lyric" in the name. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

struct ClassicCountryLink {
    // The canonical address (https, the "www." host, the page name as
    // written) of the first song page link in the text.
    static std::optional<std::string> find(std::string_view text);
};

}  // namespace bramet
