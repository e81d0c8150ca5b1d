#pragma once

// The app's themes: one per brightness, font family, ink flag, seed colour
// and contrast level, made from the Material 3 seed scheme and then adjusted
// for high contrast and the ink style. Pure values, no GTK; any thread.

#include <memory>
#include <optional>
#include <string>

#include "core/theme/color/color_role.hpp"
#include "core/theme/reading_style.hpp"
#include "core/theme/text_theme.hpp"

namespace bramet {

enum class Brightness { light, dark };

inline constexpr const char* kAtkinsonFamily = "AtkinsonHyperlegibleNext";
inline constexpr const char* kOpenDyslexicFamily = "OpenDyslexic";

// Everything a theme is made from; equal inputs give an equal theme.
struct ThemeInputs {
    Brightness brightness = Brightness::light;
    std::optional<std::string> fontFamily = std::string(kAtkinsonFamily);
    bool ink = false;
    color::Argb seed = LogoColors::kBrametSeed;
    double contrastLevel = 0.0;
    bool operator==(const ThemeInputs&) const = default;
};

struct SnackBarTheme {
    color::Argb background;
    color::Argb actionText;
    color::Argb contentText;
    color::Argb closeIcon;
    double elevation = 2;
    double radius = 16;
};

// The outlines the ink style puts on components (none outside it).
struct InkComponents {
    bool enabled = false;
    color::Argb side = 0;     // 1.5 px, inside the edge
    double sideWidth = 0;
};

struct ThemeData {
    ThemeInputs inputs;
    color::ColorScheme colorScheme;
    TextTheme textTheme;
    ReadingStyle readingStyle;
    LogoColors logoColors;
    color::Argb divider = 0;
    SnackBarTheme snackBar{};
    InkComponents ink{};
    bool highContrast = false;

    bool isDark() const { return inputs.brightness == Brightness::dark; }
    color::Argb operator[](color::ColorRole role) const { return colorScheme[role]; }
};

class AppTheme {
public:
    // A complete theme. Results are kept per inputs, so asking again is cheap.
    static std::shared_ptr<const ThemeData> theme(const ThemeInputs& inputs);

    static color::ColorScheme colorScheme(Brightness brightness, bool ink, color::Argb seed, double contrastLevel);
    static TextTheme textTheme(Brightness brightness, const std::optional<std::string>& fontFamily, bool highContrast);
    static void inkComponents(ThemeData& theme);

    // The dark theme of overlays drawn over any screen (coaching): seeded by
    // the current theme's primary, in the app's own font, standard contrast.
    static std::shared_ptr<const ThemeData> darkFor(const ThemeData& current);

    static constexpr double kInkSideWidth = 1.5;
};

}  // namespace bramet
