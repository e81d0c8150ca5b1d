#pragma once

// Reads the notes of the earlier releases from the shipped texts. Blocking:
// run it off the main loop.

#include <string_view>
#include <vector>

#include "features/whats_new/domain/release_notes.hpp"

namespace bramet {

class AssetBundle;

// Every release of the history but the current one, newest first, whose
// note text gives at least one note. A missing text is logged and skipped.
std::vector<PastReleaseEntry> loadReleaseHistory(std::string_view currentMinor, std::string_view languageCode,
                                                 const AssetBundle& assets);

}  // namespace bramet
