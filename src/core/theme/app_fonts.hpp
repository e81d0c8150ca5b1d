#pragma once

// Makes the fonts shipped in assets/fonts known to fontconfig and Pango.
// Call before the first text layout; main thread.

#include <filesystem>

namespace bramet {

// True when the folder was added (false: missing folder, logged).
bool registerAppFonts(const std::filesystem::path& fontsDir);

}  // namespace bramet
