#pragma once

// The letters of the account's avatar on the library-online card: from the
// display name, or the e-mail address before its at sign, split at runs of
// white space, full stops, underscores and hyphens; the first two
// characters of a single piece, else the first of the first two pieces,
// upper-cased; "?" when nothing is left. Characters are what a reader sees
// as one (grapheme clusters), so an accented letter written with a
// combining mark or a flag stays whole. Pure; any thread.

#include <optional>
#include <string>

namespace bramet {

std::string syncAccountInitials(const std::optional<std::string>& displayName, const std::string& emailAddress);

}  // namespace bramet
