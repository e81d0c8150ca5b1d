#pragma once

// The first Ultimate Guitar song link in a text (pasted, shared or copied),
// in canonical form: https on the tabs host, whatever host it was written
// with. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

class UgTabLink {
public:
    // None without a link whose path names "tab", an artist and a song.
    static std::optional<std::string> find(std::string_view text);
};

}  // namespace bramet
