#pragma once

// Name-based uuids (version 5, RFC 4122: SHA-1 over the namespace's 16 bytes
// and the name's bytes). Ids that several devices or runs must derive alike
// come from here: songs of legacy versions, imported libraries, sync link
// rows and conflict copies. The name is taken with its length, so names that
// join their parts with U+0000 hash whole. Pure; any thread.

#include <string>
#include <string_view>

namespace bramet {

// The lower-case hyphenated uuid of `name` (UTF-8 bytes) in the namespace
// `namespaceUuid` (canonical text, either case). std::invalid_argument when
// the namespace is no uuid.
std::string nameBasedUuid(std::string_view namespaceUuid, std::string_view name);

}  // namespace bramet
