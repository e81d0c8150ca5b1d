#pragma once

// Song lengths as written in directives, the editor and setlists:
// "245", "4:05" or "1:02:03".

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

// Whole seconds from 1 to 86400 (24 hours), or none for anything else.
std::optional<int> parseDuration(std::optional<std::string_view> text);

// "m:ss" below one hour, "h:mm:ss" from one hour on; negatives count as 0.
std::string formatDuration(long long seconds);

}  // namespace bramet
