/*
 * Answers both queries from preprocessor macros, falling back to "0.0.0" and "0" when the build
 * defines neither.
 */
#include "core/utils/app_version.hpp"

#ifndef BRAMET_VERSION_TEXT
#define BRAMET_VERSION_TEXT "0.0.0"
#endif
#ifndef BRAMET_BUILD_NUMBER
#define BRAMET_BUILD_NUMBER "0"
#endif

namespace bramet {

std::string_view appVersionText() { return BRAMET_VERSION_TEXT; }
std::string_view appBuildNumber() { return BRAMET_BUILD_NUMBER; }

}  // namespace bramet
