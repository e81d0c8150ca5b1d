#pragma once

// The Material 3 type scale: fifteen styles, sizes and line heights in
// logical pixels. Pure values; any thread.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bramet {

enum class TextRole {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};

inline constexpr std::size_t kTextRoleCount = 15;

// "title-medium": the role's CSS class name.
std::string_view cssClassName(TextRole role);

struct TextStyle {
    double size = 14;
    int weight = 400;
    double lineHeight = 20;
    double letterSpacing = 0;
    bool operator==(const TextStyle&) const = default;
};

struct TextTheme {
    // None: the desktop's default font.
    std::optional<std::string> fontFamily;
    std::array<TextStyle, kTextRoleCount> styles{};

    const TextStyle& operator[](TextRole role) const { return styles[static_cast<std::size_t>(role)]; }
    bool operator==(const TextTheme&) const = default;

    // The default Material 3 type scale.
    static TextTheme material3();
};

}  // namespace bramet
