#pragma once

// The app's version text and build number, as the build declares them
// (the CMake project's version and BRAMET_BUILD_NUMBER).

#include <string_view>

namespace bramet {

std::string_view appVersionText();
std::string_view appBuildNumber();

}  // namespace bramet
