#pragma once

// A picture made from a song title where the song has no cover: the same
// title always gives the same picture (one of seven styles over a palette
// colour), in light and dark. Painting is a plain function on a cairo
// context; the widget only holds seed and size. Main thread for the widget,
// any thread for the functions.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <cairo.h>
#include <gtkmm/drawingarea.h>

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

// The widget: hidden from accessibility (a picture without meaning).
class GeneratedCover : public Gtk::DrawingArea {
public:
    GeneratedCover(std::string seed, double size, bool dark);
    static std::uint32_t fnv1a(std::string_view seed) { return coverFnv1a(seed); }
    static GeneratedCoverStyle styleFor(std::uint32_t hash) { return coverStyleFor(hash); }

    void setSeed(std::string seed);
    void setDark(bool dark);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    std::string _seed;
    double _size;
    bool _dark;
    std::uint32_t _hash;
};

}  // namespace bramet
