/*
 * Maps a text role to its CSS class and its style through two tables indexed by the enum's value,
 * so the rows have to stay in the order TextRole declares.
 */
#include "core/theme/text_theme.hpp"

namespace bramet {

std::string_view cssClassName(TextRole role) {
    static constexpr std::array<std::string_view, kTextRoleCount> kNames{
        "display-large", "display-medium", "display-small", "headline-large", "headline-medium",
        "headline-small", "title-large",   "title-medium",  "title-small",    "body-large",
        "body-medium",   "body-small",     "label-large",   "label-medium",   "label-small",
    };
    return kNames[static_cast<std::size_t>(role)];
}

TextTheme TextTheme::material3() {
    TextTheme theme;
    // Columns are size, weight, line height and letter spacing. titleMedium has the value 7, so it
    // reads the eighth row: 16 px, weight 500, line height 24, spacing 0.15.
    theme.styles = {{
        {57, 400, 64, -0.25},
        {45, 400, 52, 0},
        {36, 400, 44, 0},
        {32, 400, 40, 0},
        {28, 400, 36, 0},
        {24, 400, 32, 0},
        {22, 400, 28, 0},
        {16, 500, 24, 0.15},
        {14, 500, 20, 0.1},
        {16, 400, 24, 0.5},
        {14, 400, 20, 0.25},
        {12, 400, 16, 0.4},
        {14, 500, 20, 0.1},
        {12, 500, 16, 0.5},
        {11, 500, 16, 0.5},
    }};
    return theme;
}

}  // namespace bramet
