#pragma once

// The Material 3 dynamic scheme: five tonal palettes made from a seed colour
// by a variant, and a tone per role chosen so that each role keeps its
// contrast target (which grows with the contrast level) against the role it
// is drawn on, and paired roles (a container and its accent) stay apart.
// Pure; any thread, one thread per object.

#include <array>
#include <optional>

#include "core/theme/color/color_role.hpp"
#include "core/theme/color/contrast.hpp"
#include "core/theme/color/hct.hpp"
#include "core/theme/color/tonal_palette.hpp"

namespace bramet::color {

enum class SchemeVariant { tonalSpot, monochrome };

class DynamicScheme {
public:
    // contrastLevel: -1 (reduced) .. 0 (standard) .. 1 (high).
    DynamicScheme(Hct source, SchemeVariant variant, bool isDark, double contrastLevel);

    static DynamicScheme fromSeed(Argb seed, SchemeVariant variant, bool isDark, double contrastLevel) {
        return DynamicScheme(Hct::fromArgb(seed), variant, isDark, contrastLevel);
    }

    bool isDark() const { return _isDark; }
    double contrastLevel() const { return _contrastLevel; }
    SchemeVariant variant() const { return _variant; }

    double tone(ColorRole role) const;
    Argb get(ColorRole role) const;

    // The role this role is drawn on and its contrast target at this
    // scheme's level; none for background roles.
    std::optional<ColorRole> backgroundOf(ColorRole role) const;
    std::optional<double> contrastTargetOf(ColorRole role) const;

    ColorScheme toColorScheme() const;

    const TonalPalette& primaryPalette() const { return _primary; }
    const TonalPalette& neutralPalette() const { return _neutral; }

private:
    enum class Palette { primary, secondary, tertiary, neutral, neutralVariant, error };
    const TonalPalette& palette(Palette which) const;
    double computeTone(ColorRole role) const;

    Hct _source;
    SchemeVariant _variant;
    bool _isDark;
    double _contrastLevel;
    TonalPalette _primary, _secondary, _tertiary, _neutral, _neutralVariant, _error;
    mutable std::array<double, kColorRoleCount> _tones{};
    mutable std::array<bool, kColorRoleCount> _known{};

};

}  // namespace bramet::color
