#pragma once

// The app's look as the settings hold it: theme and contrast modes, colour
// palettes and font families, stored by member name in the app settings row.
// Member order is the member index and must not change.

#include <array>
#include <string_view>

#include "core/utils/enum_names.hpp"

namespace bramet {

enum class AppThemeMode { system, light, dark };
enum class AppContrastMode { system, standard, medium, highContrast };
enum class AppColorPalette { bramet, system, lavender, rose, coral, amber, sage, lagoon, mono };
enum class AppFontFamily { atkinsonHyperlegible, openDyslexic, system };

template <>
struct EnumNames<AppThemeMode> {
    static constexpr std::string_view typeName = "AppThemeMode";
    static constexpr std::array<std::string_view, 3> names{"system", "light", "dark"};
    static constexpr AppThemeMode fallback = AppThemeMode::system;
};
template <>
struct EnumNames<AppContrastMode> {
    static constexpr std::string_view typeName = "AppContrastMode";
    static constexpr std::array<std::string_view, 4> names{"system", "standard", "medium", "highContrast"};
    static constexpr AppContrastMode fallback = AppContrastMode::system;
};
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
