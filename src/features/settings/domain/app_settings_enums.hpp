#pragma once

// App-wide enumerations held by the settings record, stored by member name.
// Member order is the member index and must not change.

#include <array>
#include <string_view>

#include "core/domain/app_appearance.hpp"
#include "core/utils/enum_names.hpp"
#include "core/domain/score_enums.hpp"

namespace bramet {

enum class AppThemeMode { system, light, dark };
enum class AppContrastMode { system, standard, medium, highContrast };
// AppFontFamily and AppColorPalette: core/domain/app_appearance.hpp.
// Settings reported by the settings-changed analytics event.
enum class SettingKey { theme, palette, notation, instrument };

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
struct EnumNames<SettingKey> {
    static constexpr std::string_view typeName = "SettingKey";
    static constexpr std::array<std::string_view, 4> names{"theme", "palette", "notation", "instrument"};
};

}  // namespace bramet
