#pragma once

// Which language the app speaks: the app settings' language when it is one of
// ours, else the first supported language of the desktop, else English.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramet {

std::string resolveAppLocale(const std::optional<std::string>& appLanguage,
                             const std::vector<std::string>& systemLanguages);

// The desktop's languages in order of preference (from LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG), without the "C" fallback.
std::vector<std::string> systemLanguageNames();

}  // namespace bramet
