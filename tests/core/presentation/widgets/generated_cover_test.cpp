/*
 * Pins the path from a title to its picture: the text becomes a 32-bit hash, the hash selects a
 * style and a base colour, and painting with the same inputs must give the same pixels. The hash
 * tests compare fixed numbers, so covers that people already know cannot change unnoticed for
 * those inputs. Painting goes to cairo image surfaces in memory and needs no display. The last
 * test also writes sheets of the styles to disk.
 */
#include "core/presentation/widgets/generated_cover.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>

namespace bramet {
namespace {

TEST(GeneratedCover, HashesAndStyles) {
    struct Case {
        const char* name;
        std::u16string text;
        std::uint32_t hash;
        GeneratedCoverStyle style;
        color::Argb base;
    };
    // The base colour is taken at hash % 12: the empty text lands on entry 1 and "abc" on entry
    // 11. The empty text leaves the hash at its starting value.
    const Case cases[] = {
        {"Empty", u"", 0x811C9DC5u, GeneratedCoverStyle::onde, 0xFFD98C8C},
        {"Abc", u"abc", 0x1A47E90Bu, GeneratedCoverStyle::fiore, 0xFFD97A3A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(coverFnv1a(c.text), c.hash);
        EXPECT_EQ(coverStyleFor(c.hash), c.style);
        EXPECT_EQ(coverPalette()[c.hash % 12], c.base);
    }
    // The style comes from the bits above the lowest byte: 0x811C9D % 19 is 9, the slot behind the
    // first case's style.
    EXPECT_EQ((0x811C9DC5u >> 8) % 19, 9u);
    EXPECT_EQ(coverFnv1a(std::string_view("abc")), 0x1A47E90Bu);
}

TEST(GeneratedCover, CodeUnitsAreHashedWhole) {
    // A unit above 0xFF is one exclusive-or of the whole unit, not two of its bytes.
    std::uint32_t expected = 0x811C9DC5u;
    // The exclusive-or comes before the multiplication, and the unsigned product wraps at 32 bits.
    // Swapping the two steps gives another hash.
    expected ^= 0x20ACu;
    expected *= 0x01000193u;
    EXPECT_EQ(coverFnv1a(std::string_view("\u20AC")), expected);
    // Outside the basic plane: its two surrogate units.
    EXPECT_EQ(coverFnv1a(std::string_view("\U0001F3B8")), coverFnv1a(std::u16string(u"\xD83C\xDFB8")));
    // The same four bytes with one more letter: units after a surrogate pair must still count.
    EXPECT_NE(coverFnv1a(std::string_view("\U0001F3B8")), coverFnv1a(std::string_view("\xF0\x9F\x8E\xB8x")));
}

TEST(GeneratedCover, StyleListHoldsNotaOnce) {
    int counts[7] = {};
    // Shifting by 8 puts the entry number where the style choice reads it, so 0 to 18 visit each
    // of the 19 slots once. Six styles with three slots and one with a single slot make 6 * 3 + 1
    // = 19.
    for (std::uint32_t entry = 0; entry < 19; ++entry) ++counts[static_cast<int>(coverStyleFor(entry << 8))];
    for (int style = 0; style < 6; ++style) EXPECT_EQ(counts[style], 3);
    EXPECT_EQ(counts[6], 1);
    EXPECT_EQ(generatedCoverStyleText(GeneratedCoverStyle::nota), "GeneratedCoverStyle.nota");
}

// Paints one cover on a clear surface and returns a copy of its pixels, row by row, so the result
// outlives the surface. Rows are found by the stride, which may be larger than size * 4, and the
// flush must come before the data is read.
std::vector<std::uint32_t> paint(std::uint32_t hash, GeneratedCoverStyle style, bool dark, int size) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    paintGeneratedCover(cr, size, hash, style, dark);
    cairo_surface_flush(surface);
    std::vector<std::uint32_t> pixels;
    const auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) pixels.push_back(*reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return pixels;
}

TEST(GeneratedCover, SameTitleSamePictureAndEveryStylePaints) {
    EXPECT_EQ(paint(0x1A47E90B, GeneratedCoverStyle::fiore, false, 56), paint(0x1A47E90B, GeneratedCoverStyle::fiore, false, 56));
    EXPECT_NE(paint(0x1A47E90B, GeneratedCoverStyle::fiore, false, 56), paint(0x1A47E90B, GeneratedCoverStyle::fiore, true, 56));

    // A sheet of every style, light and dark, at 56 and 320 pixels, for a look.
    const char* binary = std::getenv("BRAMET_BINARY_DIR");
    const auto dir = std::filesystem::path(binary ? binary : ".") / "screenshots" / "covers";
    std::filesystem::create_directories(dir);
    for (int size : {56, 320}) {
        const int gap = size / 8;
        // Seven columns of styles by two rows, light above dark. At size 56 the gap is 7, so a
        // cell takes 63 pixels and the sheet is 441 by 126.
        cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 7 * (size + gap), 2 * (size + gap));
        cairo_t* cr = cairo_create(sheet);
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_paint(cr);
        for (int style = 0; style < 7; ++style) {
            for (int dark = 0; dark < 2; ++dark) {
                cairo_save(cr);
                cairo_translate(cr, style * (size + gap), dark * (size + gap));
                // The factor style + 1 gives each style its own hash and avoids zero for the
                // first. The style is passed directly, not derived from that hash.
                paintGeneratedCover(cr, size, 0x9E3779B9u * (style + 1), static_cast<GeneratedCoverStyle>(style), dark);
                cairo_restore(cr);
                // Shapes in two colours over the background in every style.
                const auto pixels = paint(0x9E3779B9u * (style + 1), static_cast<GeneratedCoverStyle>(style), dark, 56);
                // (The sheen shades every pixel a little: compare channels with a margin.)
                auto far = [](std::uint32_t a, std::uint32_t b) {
                    // Compares blue, green and red and leaves out alpha. The casts to int matter:
                    // an unsigned difference would wrap instead of going negative.
                    for (int shift : {0, 8, 16}) {
                        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 40) return true;
                    }
                    return false;
                };
                std::vector<std::uint32_t> distinct;
                for (std::uint32_t p : pixels) {
                    // A pixel is kept only if it is far from every colour kept so far. One that
                    // differs by 30 in a channel counts as the same colour, one that differs by 41
                    // as new.
                    if (std::none_of(distinct.begin(), distinct.end(), [&](std::uint32_t d) { return !far(d, p); })) {
                        distinct.push_back(p);
                    }
                }
                EXPECT_GE(distinct.size(), 3u) << style;
            }
        }
        cairo_surface_write_to_png(sheet, (dir / ("styles_" + std::to_string(size) + ".png")).c_str());
        cairo_destroy(cr);
        cairo_surface_destroy(sheet);
    }
}

}  // namespace
}  // namespace bramet
