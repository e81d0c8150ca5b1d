#pragma once

// Whether this run offers the release notes of the installed minor version:
// once per minor version (a.b), never on a fresh empty library.

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

enum class WhatsNewDecision { nothing, show, markSeen };

// The a.b of a version text: "0.25.1+46" gives "0.25"; a text of one part is
// given back whole ("2+9" stays "2+9").
std::string minorOf(std::string_view version);

WhatsNewDecision decideWhatsNew(std::string_view version, bool hasItems, bool libraryHasSongs,
                                const std::optional<std::string>& lastSeen);

}  // namespace bramet
