#pragma once

// The app's version text, as the project declares it.

#include <string_view>

namespace bramet {

inline constexpr std::string_view kAppVersion = "0.1.0";

}  // namespace bramet
