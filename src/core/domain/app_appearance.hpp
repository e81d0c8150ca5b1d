#pragma once

// The app's colour palettes and font families, stored by member name in the
// app settings row.

#include <array>
#include <string_view>

#include "core/utils/enum_names.hpp"

namespace bramet {

enum class AppColorPalette { bramet, system, lavender, rose, coral, amber, sage, lagoon, mono };
enum class AppFontFamily { atkinsonHyperlegible, openDyslexic, system };

template <>
struct EnumNames<AppColorPalette> {
    static constexpr std::string_view typeName = "AppColorPalette";
    static constexpr AppColorPalette fallback = AppColorPalette::bramet;
    static constexpr std::array<std::string_view, 9> names{"bramet", "system", "lavender", "rose", "coral",
                                                           "amber",  "sage",   "lagoon",   "mono"};
};
template <>
struct EnumNames<AppFontFamily> {
    static constexpr std::string_view typeName = "AppFontFamily";
    static constexpr AppFontFamily fallback = AppFontFamily::atkinsonHyperlegible;
    static constexpr std::array<std::string_view, 3> names{"atkinsonHyperlegible", "openDyslexic", "system"};
};

}  // namespace bramet
