/*
 * Turns a 32-bit hash of a text into a square picture on a cairo context. coverFnv1a makes the
 * hash, coverStyleFor picks a style from it, and paintGeneratedCover lays down the ground, the
 * style's shapes and a sheen. The hash also seeds a CoverRandom, which picks the accent colour and
 * varies the shapes. All its draws come from one running state, so their number and order decide
 * the picture: an extra draw changes whatever is drawn after it.
 */
#include "core/presentation/widgets/generated_cover.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/text/text.hpp"
#include "core/theme/cairo_color.hpp"
#include "core/theme/app_colors.hpp"

namespace bramet {

using color::Argb;

namespace {

constexpr double kPi = std::numbers::pi;

// A small generator with the same draws for the same seed on every run and
// platform (mulberry32).
class CoverRandom {
public:
    explicit CoverRandom(std::uint32_t seed) : _state(seed) {}
    // Steps the state by a fixed odd number, then mixes a copy of it. Unsigned arithmetic wraps at
    // 32 bits by definition, which keeps the draws alike on every platform.
    std::uint32_t next() {
        std::uint32_t z = (_state += 0x6D2B79F5u);
        z = (z ^ (z >> 15)) * (z | 1u);
        z ^= z + (z ^ (z >> 7)) * (z | 61u);
        return z ^ (z >> 14);
    }
    // The top 24 bits divided by 2 to the 24th: from 0 up to, but not including, 1.
    double uniform() { return (next() >> 8) * (1.0 / 16777216.0); }
    // n is the divisor, so it must be above zero; the result runs from 0 to n - 1.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    bool flip() { return (next() >> 31) != 0; }

private:
    std::uint32_t _state;
};

void disc(cairo_t* cr, double x, double y, double r, Argb argb) {
    cairo_new_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    setSourceArgb(cr, argb);
    cairo_fill(cr);
}

// Keeps the hue, replaces the lightness and multiplies the saturation. Both are clamped, so a
// caller may pass a value outside 0 to 1.
Argb withLightness(Argb argb, double lightness, double saturationFactor = 1.0) {
    Hsl hsl = hslFromArgb(argb);
    hsl.saturation = std::clamp(hsl.saturation * saturationFactor, 0.0, 1.0);
    hsl.lightness = std::clamp(lightness, 0.0, 1.0);
    return argbFromHsl(hsl);
}

// Only builds the path; the caller sets the colour and fills. The corners need r to be at most w /
// 2, or the two arcs would overlap.
void roundedTopRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_path(cr);
    cairo_move_to(cr, x, y + h);
    cairo_line_to(cr, x, y + r);
    cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
    cairo_arc(cr, x + w - r, y + r, r, 1.5 * kPi, 2 * kPi);
    cairo_line_to(cr, x + w, y + h);
    cairo_close_path(cr);
}

// An ellipse of the given width and height centred on the origin.
void ellipse(cairo_t* cr, double w, double h, Argb argb) {
    // The scale only turns the unit circle into an ellipse. Undoing it before the fill does not
    // lose the path, which cairo keeps outside the saved state. Neither w nor h may be zero, since
    // cairo cannot invert such a scale.
    cairo_save(cr);
    cairo_scale(cr, w / 2, h / 2);
    cairo_new_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    setSourceArgb(cr, argb);
    cairo_fill(cr);
}

}  // namespace

std::string generatedCoverStyleText(GeneratedCoverStyle style) {
    // The enum value is the index, so the names must stand in the order of the enum.
    return "GeneratedCoverStyle." +
           std::string(EnumNames<GeneratedCoverStyle>::names[static_cast<std::size_t>(style)]);
}

const std::array<Argb, 12>& coverPalette() {
    static constexpr std::array<Argb, 12> kPalette{0xFFC4553B, 0xFFD98C8C, 0xFF8E5A85, 0xFF5E4B7A,
                                                   0xFF4D6283, 0xFF4F7CA6, 0xFF6FA8A8, 0xFF3F7F73,
                                                   0xFF6E8B4E, 0xFFA8A548, 0xFFD9A43A, 0xFFD97A3A};
    return kPalette;
}

std::uint32_t coverFnv1a(std::u16string_view utf16) {
    std::uint32_t hash = 0x811C9DC5u;
    for (char16_t unit : utf16) {
        hash ^= static_cast<std::uint32_t>(unit);
        hash *= 0x01000193u;
    }
    return hash;
}

// Converts first, so a text gives the same hash in either encoding.
std::uint32_t coverFnv1a(std::string_view utf8) { return coverFnv1a(text::toUtf16(utf8)); }

GeneratedCoverStyle coverStyleFor(std::uint32_t hash) {
    // Of the 19 entries, the first six styles take three each and nota takes one. Hash 0x0A00
    // gives entry 10, and 10 / 3 = 3 is onde. The cast relies on the enum's order, with nota last.
    const std::uint32_t entry = (hash >> 8) % 19u;
    if (entry == 18) return GeneratedCoverStyle::nota;
    return static_cast<GeneratedCoverStyle>(entry / 3);
}

void paintGeneratedCover(cairo_t* cr, double s, std::uint32_t hash, GeneratedCoverStyle style, bool dark) {
    // The accent draw and the flip come before the style's own draws, and dark changes lightness
    // only, so both themes show the same shapes.
    CoverRandom random(hash);
    const auto& palette = coverPalette();
    const int i = static_cast<int>(hash % 12u);
    const Argb background = withLightness(palette[static_cast<std::size_t>(i)], dark ? 0.24 : 0.72, 0.6);
    // Five to seven places further round the twelve colours, so the accent never shares the
    // background's entry: i = 10 with a draw of 2 gives 17 % 12 = 5.
    const int j = (i + 5 + random.below(3)) % 12;
    const double accentLight = hslFromArgb(palette[static_cast<std::size_t>(j)]).lightness;
    // Moves the accent away from the ground. A lightness of 0.75 becomes 0.62 in light, and in
    // dark 0.87 cut to 0.8.
    const Argb accent = withLightness(palette[static_cast<std::size_t>(j)],
                                      dark ? std::clamp(accentLight + 0.12, 0.0, 0.8)
                                           : std::clamp(accentLight - 0.13, 0.12, 1.0));
    const bool accentFirst = random.flip();
    const Argb first = accentFirst ? accent : kCoverCream;
    const Argb second = accentFirst ? kCoverCream : accent;

    cairo_save(cr);
    // Many shapes reach past the square; the clip cuts them off until the last restore.
    cairo_rectangle(cr, 0, 0, s, s);
    cairo_clip(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    setSourceArgb(cr, background);
    cairo_paint(cr);

    switch (style) {
        case GeneratedCoverStyle::arcobaleno: {
            const double u = random.uniform();
            const Argb colours[] = {first, second, first, background};
            // Largest first, so each smaller disc leaves a ring of the one before. The last has
            // the background colour and opens the middle.
            for (int k = 0; k < 4; ++k) disc(cr, 0, s, (1 - k / 4.6) * s * (0.9 + 0.12 * u), colours[k]);
            break;
        }
        case GeneratedCoverStyle::raggi: {
            setSourceArgb(cr, first);
            for (int k = 0; k <= 6; k += 2) {
                cairo_new_path(cr);
                cairo_move_to(cr, 0, s);
                // The quarter turn from straight up to the right holds seven slots of pi / 14, and
                // the even ones are filled, which makes four rays. Their radius of 1.6 s passes
                // the far corner, about 1.41 s away, so no arc shows.
                const double start = -kPi / 2 + k * kPi / 14;
                cairo_arc(cr, 0, s, 1.6 * s, start, start + kPi / 14);
                cairo_close_path(cr);
                cairo_fill(cr);
            }
            const double u = random.uniform();
            disc(cr, 0, s, s * (0.4 + 0.1 * u), second);
            break;
        }
        case GeneratedCoverStyle::colonne: {
            const Argb colours[] = {first, second, first};
            for (int k = 0; k < 3; ++k) {
                const double u = random.uniform();
                const double height = (0.95 - 0.22 * k) * s * (0.92 + 0.08 * u);
                // The radius is half the width, which makes the top a half circle. The extra 0.3 s
                // of height hangs below the square.
                roundedTopRect(cr, (0.3 * k + 0.02) * s, s - height, 0.276 * s, height + 0.3 * s, 0.138 * s);
                setSourceArgb(cr, colours[k]);
                cairo_fill(cr);
            }
            break;
        }
        case GeneratedCoverStyle::onde: {
            const double u = random.uniform();
            for (int k = 0; k < 2; ++k) {
                cairo_new_path(cr);
                cairo_move_to(cr, 0, s);
                for (int n = 0; n <= 30; ++n) {
                    const double x = n * s / 30.0;
                    // A line falling to the right with 1.2 sine periods across the square. The
                    // second wave starts 0.24 s lower with a shifted phase and covers the foot of
                    // the first.
                    const double y = 0.35 * x + (0.38 + 0.24 * k) * s + 0.08 * s * std::sin(2.4 * kPi * x / s + u * kPi + 1.3 * k);
                    cairo_line_to(cr, x, y);
                }
                cairo_line_to(cr, s, s);
                cairo_close_path(cr);
                setSourceArgb(cr, k == 0 ? first : second);
                cairo_fill(cr);
            }
            break;
        }
        case GeneratedCoverStyle::fiore: {
            const double u = random.uniform();
            const double cx = 0.12 * s, cy = 0.88 * s;
            for (int n = 0; n < 8; ++n) {
                const double angle = (n + u) * 2 * kPi / 8;
                disc(cr, cx + 0.5 * s * std::cos(angle), cy + 0.5 * s * std::sin(angle), 0.25 * s, first);
            }
            disc(cr, cx, cy, 0.38 * s, second);
            break;
        }
        case GeneratedCoverStyle::bolle: {
            struct Bubble {
                double x, y, r;
            };
            std::vector<Bubble> bubbles;
            for (int n = 0; n < 5; ++n) {
                const double x = random.uniform();
                const double y = random.uniform();
                const double r = random.uniform();
                bubbles.push_back({(0.08 + 0.84 * x) * s, (0.12 + 0.55 * y) * s, (0.12 + 0.2 * r) * s});
            }
            // Large bubbles go first so that small ones stay visible on top; equal radii keep the
            // order they were drawn in.
            std::stable_sort(bubbles.begin(), bubbles.end(), [](const Bubble& a, const Bubble& b) { return a.r > b.r; });
            for (std::size_t n = 0; n < bubbles.size(); ++n) {
                // The middle bubble by size is cream; the others darken from 0.78 through 0.66 and
                // 0.42 to 0.30.
                const Argb fill = n == 2 ? kCoverCream
                                         : withLightness(accent, std::clamp(0.78 - 0.12 * static_cast<double>(n), 0.2, 0.85));
                disc(cr, bubbles[n].x, bubbles[n].y, bubbles[n].r, fill);
            }
            cairo_new_path(cr);
            cairo_rectangle(cr, 0, 0.74 * s, s, 0.26 * s);
            setSourceArgb(cr, second);
            cairo_fill(cr);
            break;
        }
        case GeneratedCoverStyle::nota: {
            cairo_save(cr);
            cairo_translate(cr, 0.3 * s, 0.82 * s);
            cairo_rotate(cr, -0.45);
            ellipse(cr, 0.78 * s, 0.56 * s, first);
            ellipse(cr, 0.3 * s, 0.18 * s, second);
            // Ends the tilt, so the stem below stands upright in the square's own coordinates.
            cairo_restore(cr);
            roundedRectPath(cr, 0.6 * s, 0.08 * s, 0.1 * s, 0.64 * s, 0.05 * s);
            setSourceArgb(cr, first);
            cairo_fill(cr);
            break;
        }
    }

    // The sheen: a faint light from the top left, a faint shade to the bottom right.
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, 0, s, s);
    cairo_pattern_add_color_stop_rgba(sheen, 0.0, 1, 1, 1, 0x14 / 255.0);
    // White fades out by the middle and black fades in after it, each reaching 20 / 255, about 8
    // percent, at its corner.
    cairo_pattern_add_color_stop_rgba(sheen, 0.5, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(sheen, 1.0, 0, 0, 0, 0x14 / 255.0);
    cairo_set_source(cr, sheen);
    cairo_paint(cr);
    cairo_pattern_destroy(sheen);
    cairo_restore(cr);
}

}  // namespace bramet
