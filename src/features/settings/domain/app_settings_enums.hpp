#pragma once

// App-wide enumerations held by the settings record, stored by member name.
// Member order is the member index and must not change.

#include <array>
#include <string_view>

#include "features/scores/domain/models/score_enums.hpp"

namespace bramet {

enum class AppThemeMode { system, light, dark };
enum class AppContrastMode { system, standard, medium, highContrast };
enum class AppFontFamily { atkinsonHyperlegible, openDyslexic, system };
enum class AppColorPalette { bramet, system, lavender, rose, coral, amber, sage, lagoon, mono };
// The library list's sort field; the settings hold its member name as text.
enum class ScoreSortField { title, artist, date, number };
// Settings reported by the settings-changed analytics event.
enum class SettingKey { theme, palette, notation, instrument };

template <>
struct EnumNames<AppThemeMode> {
    static constexpr std::array<std::string_view, 3> names{"system", "light", "dark"};
};
template <>
struct EnumNames<AppContrastMode> {
    static constexpr std::array<std::string_view, 4> names{"system", "standard", "medium", "highContrast"};
};
template <>
struct EnumNames<AppFontFamily> {
    static constexpr std::array<std::string_view, 3> names{"atkinsonHyperlegible", "openDyslexic", "system"};
};
template <>
struct EnumNames<AppColorPalette> {
    static constexpr std::array<std::string_view, 9> names{"bramet", "system", "lavender", "rose", "coral",
                                                           "amber",  "sage",   "lagoon",   "mono"};
};
template <>
struct EnumNames<ScoreSortField> {
    static constexpr std::array<std::string_view, 4> names{"title", "artist", "date", "number"};
};
template <>
struct EnumNames<SettingKey> {
    static constexpr std::array<std::string_view, 4> names{"theme", "palette", "notation", "instrument"};
};

}  // namespace bramet
