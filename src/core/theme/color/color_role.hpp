#pragma once

// The Material colour roles the screens draw with, and a scheme that holds one
// colour per role. Pure values; any thread.

#include <array>
#include <cstddef>
#include <string_view>

#include "core/theme/color/color_utils.hpp"

namespace bramet::color {

enum class ColorRole {
    primary,
    onPrimary,
    primaryContainer,
    onPrimaryContainer,
    inversePrimary,
    secondary,
    onSecondary,
    secondaryContainer,
    onSecondaryContainer,
    tertiary,
    onTertiary,
    tertiaryContainer,
    onTertiaryContainer,
    error,
    onError,
    errorContainer,
    onErrorContainer,
    surface,
    onSurface,
    surfaceDim,
    surfaceBright,
    surfaceContainerLowest,
    surfaceContainerLow,
    surfaceContainer,
    surfaceContainerHigh,
    surfaceContainerHighest,
    surfaceVariant,
    onSurfaceVariant,
    inverseSurface,
    onInverseSurface,
    outline,
    outlineVariant,
    shadow,
    scrim,
    surfaceTint,
};

inline constexpr std::size_t kColorRoleCount = static_cast<std::size_t>(ColorRole::surfaceTint) + 1;

// "on_surface_variant": the role's name as a GTK CSS colour name.
std::string_view cssName(ColorRole role);

// One colour per role, plus the brightness it was made for.
struct ColorScheme {
    bool isDark = false;
    std::array<Argb, kColorRoleCount> colors{};

    Argb operator[](ColorRole role) const { return colors[static_cast<std::size_t>(role)]; }
    Argb& operator[](ColorRole role) { return colors[static_cast<std::size_t>(role)]; }
    bool operator==(const ColorScheme&) const = default;
};

}  // namespace bramet::color
