/*
 * Turns a set of theme inputs into a complete, read-only theme, and remembers recent results. A
 * request first searches a shared cache; on a miss the colour scheme is generated and adjusted,
 * the text, logo and snack bar values are filled in, and the ink changes go on last. The cache is
 * guarded by a mutex that is not held while a theme is built, so two threads that miss together
 * each build an equal one.
 */
#include "core/theme/app_theme.hpp"

#include <list>
#include <mutex>
#include <utility>

#include "core/theme/color/dynamic_scheme.hpp"

namespace bramet {

using color::Argb;
using color::ColorRole;
using color::ColorScheme;
using color::DynamicScheme;
using color::SchemeVariant;

namespace {

constexpr Argb kBlack = 0xFF000000;
constexpr Argb kWhite = 0xFFFFFFFF;
constexpr Argb kTransparent = 0x00000000;

// The themes of the last few inputs: a switch back and forth (light and dark,
// the four themes of the root) costs nothing the second time.
class ThemeCache {
public:
    // A hit moves to the front, which keeps the list ordered by last use. Splicing relinks the
    // node without copying it, so the front is then the entry just found.
    std::shared_ptr<const ThemeData> find(const ThemeInputs& inputs) {
        std::lock_guard lock(_mutex);
        for (auto it = _entries.begin(); it != _entries.end(); ++it) {
            if ((*it)->inputs == inputs) {
                _entries.splice(_entries.begin(), _entries, it);
                return _entries.front();
            }
        }
        return nullptr;
    }
    // A thirteenth entry pushes out the one unused for longest. Whoever still holds that theme
    // keeps it alive through the shared pointer.
    void add(std::shared_ptr<const ThemeData> theme) {
        std::lock_guard lock(_mutex);
        _entries.push_front(std::move(theme));
        if (_entries.size() > kCapacity) _entries.pop_back();
    }

private:
    static constexpr std::size_t kCapacity = 12;
    std::mutex _mutex;
    std::list<std::shared_ptr<const ThemeData>> _entries;
};

ThemeCache& cache() {
    static ThemeCache kCache;
    return kCache;
}

}  // namespace

// There are three outcomes: the generated scheme as it is, the same with pure black and white
// surfaces for high contrast, or the ink scheme, which builds on the high-contrast changes
// whatever the contrast level.
ColorScheme AppTheme::colorScheme(Brightness brightness, bool ink, Argb seed, double contrastLevel) {
    const bool dark = brightness == Brightness::dark;
    const ColorScheme generated =
        DynamicScheme::fromSeed(seed, ink ? SchemeVariant::monochrome : SchemeVariant::tonalSpot, dark, contrastLevel)
            .toColorScheme();
    // A level of 0.5 without ink returns here; 1.0, or ink at 0.0, goes on.
    if (contrastLevel < 1.0 && !ink) return generated;

    ColorScheme scheme = generated;
    scheme[ColorRole::surface] = dark ? kBlack : kWhite;
    scheme[ColorRole::onSurface] = dark ? kWhite : kBlack;
    scheme[ColorRole::outlineVariant] = generated[ColorRole::outline];
    if (!ink) return scheme;

    const Argb surface = scheme[ColorRole::surface];
    const Argb onSurface = scheme[ColorRole::onSurface];
    // The containers all collapse into the plain surface, so fills no longer set components apart
    // and the outlines have to.
    for (ColorRole role : {ColorRole::surfaceDim, ColorRole::surfaceBright, ColorRole::surfaceContainerLowest,
                           ColorRole::surfaceContainerLow, ColorRole::surfaceContainer, ColorRole::surfaceContainerHigh,
                           ColorRole::surfaceContainerHighest, ColorRole::secondaryContainer,
                           ColorRole::tertiaryContainer}) {
        scheme[role] = surface;
    }
    scheme[ColorRole::surfaceTint] = kTransparent;
    // Unlike the other containers this one stays a solid fill, so its text colour must come from
    // the same pair, primary and onPrimary.
    scheme[ColorRole::primaryContainer] = generated[ColorRole::primary];
    scheme[ColorRole::onPrimaryContainer] = generated[ColorRole::onPrimary];
    // Both containers are now the surface colour, so their text has to be the colour that reads on
    // it.
    scheme[ColorRole::onSecondaryContainer] = onSurface;
    scheme[ColorRole::onTertiaryContainer] = onSurface;
    scheme[ColorRole::outline] = onSurface;
    // Read from the generated scheme, because outline has just become onSurface here; the variant
    // thus keeps the generated outline colour.
    scheme[ColorRole::outlineVariant] = generated[ColorRole::outline];
    scheme[ColorRole::shadow] = kTransparent;
    return scheme;
}

TextTheme AppTheme::textTheme(Brightness, const std::optional<std::string>& fontFamily, bool highContrast) {
    TextTheme theme = TextTheme::material3();
    theme.fontFamily = fontFamily;
    if (highContrast) {
        for (TextStyle& style : theme.styles) {
            // Raises light weights only: 400 becomes 500, while 700 stays.
            if (style.weight < 500) style.weight = 500;
        }
    }
    return theme;
}

// Needs the final colour scheme and a filled snack bar: it reads onSurface from the one, and a
// later assignment of the other would undo the zero elevation.
void AppTheme::inkComponents(ThemeData& theme) {
    theme.ink.enabled = true;
    theme.ink.side = theme.colorScheme[ColorRole::onSurface];
    theme.ink.sideWidth = kInkSideWidth;
    theme.snackBar.elevation = 0;
}

std::shared_ptr<const ThemeData> AppTheme::theme(const ThemeInputs& inputs) {
    if (auto cached = cache().find(inputs)) return cached;

    auto theme = std::make_shared<ThemeData>();
    // The stored inputs are also the cache key that later searches compare against.
    theme->inputs = inputs;
    theme->colorScheme = colorScheme(inputs.brightness, inputs.ink, inputs.seed, inputs.contrastLevel);
    // The divider comes from the scheme before the high-contrast and ink
    // adjustments, so dividers stay quiet lines in every style.
    theme->divider = DynamicScheme::fromSeed(inputs.seed,
                                             inputs.ink ? SchemeVariant::monochrome : SchemeVariant::tonalSpot,
                                             inputs.brightness == Brightness::dark, inputs.contrastLevel)
                         .get(ColorRole::outlineVariant);
    // The same threshold as in colorScheme. Ink alone does not count as high contrast, so ink at
    // level 0.0 keeps the normal text weights.
    theme->highContrast = inputs.contrastLevel >= 1.0;
    theme->textTheme = textTheme(inputs.brightness, inputs.fontFamily, theme->highContrast);
    theme->logoColors = LogoColors::fromSeed(inputs.seed);
    theme->readingStyle = ReadingStyle{inputs.ink, theme->highContrast ? 6.0 : 4.0};
    const ColorScheme& scheme = theme->colorScheme;
    theme->snackBar = SnackBarTheme{scheme[ColorRole::inverseSurface], scheme[ColorRole::inversePrimary],
                                    scheme[ColorRole::onInverseSurface], scheme[ColorRole::onSurfaceVariant], 2, 16};
    if (inputs.ink) inkComponents(*theme);

    // The theme becomes const before it is shared, since the cache hands the same object to every
    // caller with equal inputs.
    std::shared_ptr<const ThemeData> result = std::move(theme);
    cache().add(result);
    return result;
}

// The ink flag carries over from the current theme. The seed is forced opaque, and the result goes
// through the same cache.
std::shared_ptr<const ThemeData> AppTheme::darkFor(const ThemeData& current) {
    return theme(ThemeInputs{Brightness::dark, std::string(kAtkinsonFamily), current.readingStyle.ink,
                             current.colorScheme[ColorRole::primary] | 0xFF000000u, 0.0});
}

}  // namespace bramet
