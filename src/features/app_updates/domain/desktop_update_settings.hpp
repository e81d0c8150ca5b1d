#pragma once

// Settings of the build for the desktop update check: the manifest's
// address and the maker's web domain that download addresses must be on.
// Both empty unless the build sets them; then the check does nothing.

#include <string_view>

namespace bramet {

// An https address of "version.json" on the maker's download server.
std::string_view desktopUpdateManifestUrl();
std::string_view desktopUpdateMakerDomain();

}  // namespace bramet
