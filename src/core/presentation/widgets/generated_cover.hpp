#pragma once

// A picture made from a song title where the song has no cover: the same
// title always gives the same picture (one of seven styles over a palette
// colour), in light and dark. Painting is a plain function on a cairo
// context, safe on any thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <cairo.h>

#include "core/theme/color/color_utils.hpp"
#include "core/utils/enum_names.hpp"

namespace bramet {

enum class GeneratedCoverStyle { arcobaleno, raggi, colonne, onde, fiore, bolle, nota };

template <>
struct EnumNames<GeneratedCoverStyle> {
    static constexpr std::string_view typeName = "GeneratedCoverStyle";
    static constexpr GeneratedCoverStyle fallback = GeneratedCoverStyle::onde;
    static constexpr std::array<std::string_view, 7> names{"arcobaleno", "raggi", "colonne", "onde",
                                                           "fiore",      "bolle", "nota"};
};

// "GeneratedCoverStyle.onde"
std::string generatedCoverStyleText(GeneratedCoverStyle style);

// The twelve colours the pictures start from.
const std::array<color::Argb, 12>& coverPalette();
inline constexpr color::Argb kCoverCream = 0xFFFBF1DE;

// 32-bit FNV-1a over the UTF-16 code units of the text (each unit whole).
std::uint32_t coverFnv1a(std::string_view utf8);
std::uint32_t coverFnv1a(std::u16string_view utf16);
GeneratedCoverStyle coverStyleFor(std::uint32_t hash);

// Paints the square (0, 0, size, size).
void paintGeneratedCover(cairo_t* cr, double size, std::uint32_t hash, GeneratedCoverStyle style, bool dark);
inline void paintGeneratedCover(cairo_t* cr, double size, std::string_view seed, bool dark) {
    const std::uint32_t hash = coverFnv1a(seed);
    paintGeneratedCover(cr, size, hash, coverStyleFor(hash), dark);
}

}  // namespace bramet
