#pragma once

// A device or account name that came from another device or from Drive, as
// the screens show it: trimmed, on one line (line breaks and tabs become
// blanks), and cut with "…" past `maxUnits` UTF-16 units without splitting
// a character. The screens show it as plain text, never as markup.
// Pure; any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace bramet {

inline constexpr std::size_t kSyncNameUnits = 40;

std::string syncDisplayName(std::string_view name, std::size_t maxUnits = kSyncNameUnits);

}  // namespace bramet
