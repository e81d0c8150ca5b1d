/*
 * Derives a colour for each role from a source colour, a variant, a dark flag and a contrast
 * level. specOf() is the rule table: it names a role's palette, starting tone, background and
 * contrast target. computeTone() applies those rules and asks tone() for the background's tone
 * first, so evaluation recurses until it meets a role without a background. tone() caches the
 * results, and get() looks the tone up in the role's palette. toColorScheme() does this for the
 * whole enum.
 */
#include "core/theme/color/dynamic_scheme.hpp"

#include <cmath>

namespace bramet::color {

namespace {

enum class Polarity { nearer, farther };

// A container and its accent: the nearer one (to the background) and the
// other kept at least `delta` tones apart, both clear of the 50-60 band where
// neither light nor dark text reads well.
struct ToneDeltaPair {
    // The role nearer to the background, which is the container in each pair of the table; roleB
    // is its accent.
    ColorRole roleA;
    ColorRole roleB;
    double delta;
    // When true, an accent inside the 50-60 band moves the container as well.
    bool stayTogether;
};

// Filled by position in specOf(), with trailing fields left at their defaults. Which of them are
// set decides the path in computeTone(): a pair, a background with a curve, or a fixed tone.
struct RoleSpec {
    int palette;  // index into the scheme's palettes, see paletteOf
    // The starting tone, kept when it already meets the contrast target and the level is not
    // negative.
    double tone;
    bool isBackground = false;
    // The role this one must stand out from. Backgrounds must not form a cycle, or tone() would
    // recurse without end.
    std::optional<ColorRole> background;
    std::optional<ContrastCurve> curve;
    std::optional<ToneDeltaPair> pair;
};

constexpr ContrastCurve kText{4.5, 7, 11, 21};
constexpr ContrastCurve kAccent{3, 4.5, 7, 7};
// A ratio of 1 is met by any tone, so at level 0 contrast alone does not move a container from its
// table tone.
constexpr ContrastCurve kContainer{1, 1, 3, 4.5};

// Rounds first, so 59.4 still prefers light text while 59.5 counts as 60 and does not.
bool prefersLightForeground(double tone) { return std::round(tone) < 60.0; }

// The tone that best reaches `ratio` against a background tone, on the side
// the background reads best with.
double foregroundTone(double bgTone, double ratio) {
    // These variants fall back to 100 or 0, so the ratios are measured again below to see what was
    // really reached.
    const double lighter = lighterToneUnsafe(bgTone, ratio);
    const double darker = darkerToneUnsafe(bgTone, ratio);
    const double lighterRatio = ratioOfTones(lighter, bgTone);
    const double darkerRatio = ratioOfTones(darker, bgTone);
    if (prefersLightForeground(bgTone)) {
        // A near tie in which both sides miss the target goes to the lighter tone. Tone 50 at
        // ratio 7 is no such tie: white reaches 4.48 and black 4.68, a gap of 0.2, so black wins.
        const bool negligible =
            std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
        return (lighterRatio >= ratio || lighterRatio >= darkerRatio || negligible) ? lighter : darker;
    }
    return (darkerRatio >= ratio || darkerRatio >= lighterRatio) ? darker : lighter;
}

// get() casts these numbers to Palette, so the order must match that enum.
enum PaletteIndex { kPrimary, kSecondary, kTertiary, kNeutral, kNeutralVariant, kError };

// Called afresh for each query. `level` only shapes the surface tones here; the contrast curves
// are returned whole for the caller to evaluate.
RoleSpec specOf(ColorRole role, bool dark, bool mono, double level) {
    // Text and accents are measured against the surface container hardest to stand out from: the
    // lightest in dark mode, 24 at level 0, and the darkest in light mode, 87. Meeting the target
    // there covers the other containers on the same side.
    const ColorRole highest = dark ? ColorRole::surfaceBright : ColorRole::surfaceDim;
    auto pick = [dark](double darkTone, double lightTone) { return dark ? darkTone : lightTone; };
    // ContrastCurve interpolates tones here, not ratios.
    auto surfaceTone = [&](ContrastCurve darkCurve, ContrastCurve lightCurve) {
        return dark ? darkCurve.get(level) : lightCurve.get(level);
    };
    using R = ColorRole;
    switch (role) {
        case R::surface: return {kNeutral, pick(6, 98), true};
        // In light mode the tone falls as contrast rises: level 0.25 lies halfway between 87 and
        // 80, giving 83.5.
        case R::surfaceDim: return {kNeutral, dark ? 6.0 : ContrastCurve{87, 87, 80, 75}.get(level), true};
        case R::surfaceBright: return {kNeutral, dark ? ContrastCurve{24, 24, 29, 34}.get(level) : 98.0, true};
        case R::surfaceContainerLowest: return {kNeutral, surfaceTone({4, 4, 2, 0}, {100, 100, 100, 100}), true};
        case R::surfaceContainerLow: return {kNeutral, surfaceTone({10, 10, 11, 12}, {96, 96, 96, 95}), true};
        case R::surfaceContainer: return {kNeutral, surfaceTone({12, 12, 16, 20}, {94, 94, 92, 90}), true};
        case R::surfaceContainerHigh: return {kNeutral, surfaceTone({17, 17, 21, 25}, {92, 92, 88, 85}), true};
        case R::surfaceContainerHighest: return {kNeutral, surfaceTone({22, 22, 26, 30}, {90, 90, 84, 80}), true};
        case R::onSurface: return {kNeutral, pick(90, 10), false, highest, kText};
        case R::surfaceVariant: return {kNeutralVariant, pick(30, 90), true};
        case R::onSurfaceVariant: return {kNeutralVariant, pick(80, 30), false, highest, ContrastCurve{3, 4.5, 7, 11}};
        // Has no background, so its tone is fixed and ends the recursion for onInverseSurface and
        // inversePrimary.
        case R::inverseSurface: return {kNeutral, pick(90, 20)};
        case R::onInverseSurface: return {kNeutral, pick(20, 95), false, R::inverseSurface, kText};
        case R::outline: return {kNeutralVariant, pick(60, 50), false, highest, ContrastCurve{1.5, 3, 4.5, 7}};
        case R::outlineVariant: return {kNeutralVariant, pick(30, 80), false, highest, ContrastCurve{1, 1, 3, 4.5}};
        case R::shadow:
        case R::scrim: return {kNeutral, 0};
        case R::surfaceTint: return {kPrimary, pick(80, 40), true};

        // An accent and its container carry the same pair and the same background, so asking for
        // either runs the same calculation and the two results fit together. Change both entries
        // at once.
        case R::primary:
            return {kPrimary, mono ? pick(100, 0) : pick(80, 40), true, highest, kAccent,
                    ToneDeltaPair{R::primaryContainer, R::primary, 10, false}};
        // Measured against the final tone of primary, after any shift for contrast, and not
        // against its table tone.
        case R::onPrimary: return {kPrimary, mono ? pick(10, 90) : pick(20, 100), false, R::primary, kText};
        case R::primaryContainer:
            return {kPrimary, mono ? pick(85, 25) : pick(30, 90), true, highest, kContainer,
                    ToneDeltaPair{R::primaryContainer, R::primary, 10, false}};
        case R::onPrimaryContainer:
            return {kPrimary, mono ? pick(0, 100) : pick(90, 10), false, R::primaryContainer, kText};
        case R::inversePrimary: return {kPrimary, pick(40, 80), false, R::inverseSurface, kAccent};

        case R::secondary:
            return {kSecondary, pick(80, 40), true, highest, kAccent,
                    ToneDeltaPair{R::secondaryContainer, R::secondary, 10, false}};
        case R::onSecondary: return {kSecondary, mono ? pick(10, 100) : pick(20, 100), false, R::secondary, kText};
        case R::secondaryContainer:
            return {kSecondary, mono ? pick(30, 85) : pick(30, 90), true, highest, kContainer,
                    ToneDeltaPair{R::secondaryContainer, R::secondary, 10, false}};
        case R::onSecondaryContainer: return {kSecondary, pick(90, 10), false, R::secondaryContainer, kText};

        case R::tertiary:
            return {kTertiary, mono ? pick(90, 25) : pick(80, 40), true, highest, kAccent,
                    ToneDeltaPair{R::tertiaryContainer, R::tertiary, 10, false}};
        case R::onTertiary: return {kTertiary, mono ? pick(10, 90) : pick(20, 100), false, R::tertiary, kText};
        case R::tertiaryContainer:
            // The monochrome tones 60 and 49 sit just outside the 50-60 band on either side.
            return {kTertiary, mono ? pick(60, 49) : pick(30, 90), true, highest, kContainer,
                    ToneDeltaPair{R::tertiaryContainer, R::tertiary, 10, false}};
        case R::onTertiaryContainer:
            return {kTertiary, mono ? pick(0, 100) : pick(90, 10), false, R::tertiaryContainer, kText};

        case R::error:
            return {kError, pick(80, 40), true, highest, kAccent,
                    ToneDeltaPair{R::errorContainer, R::error, 10, false}};
        case R::onError: return {kError, pick(20, 100), false, R::error, kText};
        case R::errorContainer:
            return {kError, pick(30, 90), true, highest, kContainer,
                    ToneDeltaPair{R::errorContainer, R::error, 10, false}};
        case R::onErrorContainer: return {kError, pick(90, 10), false, R::errorContainer, kText};
    }
    return {kNeutral, 50};
}

}  // namespace

std::string_view cssName(ColorRole role) {
    // Indexed by the enum value, so the order must follow ColorRole. A missing name at the end
    // would compile and leave an empty string.
    static constexpr std::array<std::string_view, kColorRoleCount> kNames{
        "primary",
        "on_primary",
        "primary_container",
        "on_primary_container",
        "inverse_primary",
        "secondary",
        "on_secondary",
        "secondary_container",
        "on_secondary_container",
        "tertiary",
        "on_tertiary",
        "tertiary_container",
        "on_tertiary_container",
        "error",
        "on_error",
        "error_container",
        "on_error_container",
        "surface",
        "on_surface",
        "surface_dim",
        "surface_bright",
        "surface_container_lowest",
        "surface_container_low",
        "surface_container",
        "surface_container_high",
        "surface_container_highest",
        "surface_variant",
        "on_surface_variant",
        "inverse_surface",
        "on_inverse_surface",
        "outline",
        "outline_variant",
        "shadow",
        "scrim",
        "surface_tint",
    };
    return kNames[static_cast<std::size_t>(role)];
}

// The palettes follow from the source hue alone; the source's own chroma is not used. Tertiary
// turns the hue by 60 degrees, wrapping 330 to 30. The error palette is the same for each source
// and variant, so it keeps its colour in monochrome.
DynamicScheme::DynamicScheme(Hct source, SchemeVariant variant, bool isDark, double contrastLevel)
    : _source(source),
      _variant(variant),
      _isDark(isDark),
      _contrastLevel(contrastLevel),
      _primary(source.hue(), variant == SchemeVariant::monochrome ? 0.0 : 36.0),
      _secondary(source.hue(), variant == SchemeVariant::monochrome ? 0.0 : 16.0),
      _tertiary(sanitizeDegrees(source.hue() + 60.0), variant == SchemeVariant::monochrome ? 0.0 : 24.0),
      _neutral(source.hue(), variant == SchemeVariant::monochrome ? 0.0 : 6.0),
      _neutralVariant(source.hue(), variant == SchemeVariant::monochrome ? 0.0 : 8.0),
      _error(25.0, 84.0) {}

// Returns a reference to a member, valid as long as the scheme lives.
const TonalPalette& DynamicScheme::palette(Palette which) const {
    switch (which) {
        case Palette::primary: return _primary;
        case Palette::secondary: return _secondary;
        case Palette::tertiary: return _tertiary;
        case Palette::neutral: return _neutral;
        case Palette::neutralVariant: return _neutralVariant;
        case Palette::error: return _error;
    }
    return _neutral;
}

std::optional<ColorRole> DynamicScheme::backgroundOf(ColorRole role) const {
    return specOf(role, _isDark, _variant == SchemeVariant::monochrome, _contrastLevel).background;
}

// Gives the ratio at this scheme's level, or nothing for a role with no curve, such as a surface.
std::optional<double> DynamicScheme::contrastTargetOf(ColorRole role) const {
    const auto curve = specOf(role, _isDark, _variant == SchemeVariant::monochrome, _contrastLevel).curve;
    if (!curve) return std::nullopt;
    return curve->get(_contrastLevel);
}

double DynamicScheme::tone(ColorRole role) const {
    const auto index = static_cast<std::size_t>(role);
    // The entry is marked known after computeTone() returns, since that call may fill the entries
    // of background roles first. Cached tones hold only while the dark flag, variant and level
    // stay the same.
    if (!_known[index]) {
        _tones[index] = computeTone(role);
        _known[index] = true;
    }
    return _tones[index];
}

Argb DynamicScheme::get(ColorRole role) const {
    const RoleSpec spec = specOf(role, _isDark, _variant == SchemeVariant::monochrome, _contrastLevel);
    // Uses the adjusted tone from tone(); spec.tone is just the starting point.
    return palette(static_cast<Palette>(spec.palette)).tone(tone(role));
}

double DynamicScheme::computeTone(ColorRole role) const {
    const bool mono = _variant == SchemeVariant::monochrome;
    const RoleSpec spec = specOf(role, _isDark, mono, _contrastLevel);
    const bool decreasing = _contrastLevel < 0;

    if (spec.pair) {
        const ToneDeltaPair& pair = *spec.pair;
        // Containers are the nearer role: their accent moves away from the background.
        const RoleSpec nearer = specOf(pair.roleA, _isDark, mono, _contrastLevel);
        const RoleSpec farther = specOf(pair.roleB, _isDark, mono, _contrastLevel);
        const bool amNearer = role == pair.roleA;
        // A spec with a pair must also have a background, and both roles a curve, as these are
        // read without a check.
        const double bgTone = tone(*spec.background);
        // The direction away from the background: accents get lighter in dark mode and darker in
        // light mode.
        const double expansion = _isDark ? 1.0 : -1.0;
        const double nContrast = nearer.curve->get(_contrastLevel);
        const double fContrast = farther.curve->get(_contrastLevel);
        double nTone = ratioOfTones(bgTone, nearer.tone) >= nContrast ? nearer.tone : foregroundTone(bgTone, nContrast);
        double fTone =
            ratioOfTones(bgTone, farther.tone) >= fContrast ? farther.tone : foregroundTone(bgTone, fContrast);
        // Below level 0 the table tones may exceed the lower target, so both are recomputed to
        // bring the contrast down to it.
        if (decreasing) {
            nTone = foregroundTone(bgTone, nContrast);
            fTone = foregroundTone(bgTone, fContrast);
        }
        // The accent moves first, and the container gives way only if the accent hits the end of
        // the scale. In light mode a container at 5 puts the accent at 0, a gap of 5, so the
        // container moves to 10.
        if ((fTone - nTone) * expansion < pair.delta) {
            fTone = clampDouble(0, 100, nTone + pair.delta * expansion);
            if ((fTone - nTone) * expansion < pair.delta) nTone = clampDouble(0, 100, fTone - pair.delta * expansion);
        }
        // Out of the 50-60 band: the nearer role moves both when it is in
        // the band (or the pair stays together), else only the farther one moves.
        const bool nearerInBand = 50 <= nTone && nTone < 60;
        const bool fartherInBand = 50 <= fTone && fTone < 60;
        if (nearerInBand || (fartherInBand && pair.stayTogether)) {
            nTone = expansion > 0 ? 60 : 49;
            // Keeps the gap after the move: 60 with an accent of at least 70 in dark mode, 49 with
            // at most 39 in light mode.
            fTone = expansion > 0 ? std::max(fTone, nTone + pair.delta) : std::min(fTone, nTone - pair.delta);
        } else if (fartherInBand) {
            // In dark mode at level -1 the background is 24 and a ratio of 3 puts the accent near
            // 54.7, so it ends at 60.
            fTone = expansion > 0 ? 60 : 49;
        }
        return amNearer ? nTone : fTone;
    }

    double answer = spec.tone;
    // Surfaces, inverseSurface, shadow and scrim leave here with their table tone, which is where
    // the recursion stops.
    if (!spec.background || !spec.curve) return answer;
    const double bgTone = tone(*spec.background);
    const double desired = spec.curve->get(_contrastLevel);
    // The target can be out of reach. In light mode at level 0, onPrimary wants 7 against tone 40,
    // but white gives 6.46; foregroundTone() still returns 100 as the best available.
    if (ratioOfTones(bgTone, answer) < desired) answer = foregroundTone(bgTone, desired);
    if (decreasing) answer = foregroundTone(bgTone, desired);
    if (spec.isBackground && 50 <= answer && answer < 60) {
        answer = ratioOfTones(49, bgTone) >= desired ? 49 : 60;
    }
    return answer;
}

ColorScheme DynamicScheme::toColorScheme() const {
    ColorScheme scheme;
    scheme.isDark = _isDark;
    // The order of roles does not matter, because tone() computes a background when it is first
    // needed. The cast relies on the enum running from 0 without gaps.
    for (std::size_t i = 0; i < kColorRoleCount; ++i) {
        scheme.colors[i] = get(static_cast<ColorRole>(i));
    }
    return scheme;
}

}  // namespace bramet::color
