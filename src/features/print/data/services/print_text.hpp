#pragma once

// Sets print text with Pango in the print faces: measures it for the layout
// engines and draws it on a cairo context, with the same font map, so what
// the layout fitted is what prints. Widths are cached per face, size and
// text, so the many attempts of a fit search shape each word once. One
// object per render, used on that render's worker only.

#include <cairo.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "features/print/data/services/print_fonts.hpp"
#include "features/print/domain/services/sheet_text_measurer.hpp"

typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace bramet {

class PrintText final : public SheetTextMeasurer {
public:
    explicit PrintText(std::shared_ptr<const PrintFonts> fonts);
    ~PrintText() override;
    PrintText(const PrintText&) = delete;
    PrintText& operator=(const PrintText&) = delete;

    double width(std::string_view text, SheetFont font, double size, double letterSpacing = 0) const override;
    // Draws the text with the left end of its baseline at (x, y).
    void show(cairo_t* cr, std::string_view text, SheetFont font, double size, double letterSpacing, double x,
              double y) const;
    // The horizontal ink extent of the text: left offset and width, in points.
    std::pair<double, double> ink(std::string_view text, SheetFont font, double size) const;

private:
    PangoLayout* layoutFor(std::string_view text, SheetFont font, double size, double letterSpacing) const;

    std::shared_ptr<const PrintFonts> _fonts;
    PangoFontMap* _map;
    PangoContext* _context;
    PangoLayout* _layout;
    mutable std::unordered_map<std::string, double> _widths;
};

}  // namespace bramet
