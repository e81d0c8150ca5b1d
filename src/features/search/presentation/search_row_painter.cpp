/*
 * Paints one search result as two stacked parts in a single draw call: the library's row painter
 * fills the upper part, and the quoted text line goes into the room left below it. The hover tint
 * and the divider belong to both parts together, so they are drawn here and switched off in the
 * call to the library painter. Nothing is kept between calls except what the library painter puts
 * in the caller's cache.
 */
#include "features/search/presentation/search_row_painter.hpp"

#include <pangomm/attrlist.h>
#include <pangomm/layout.h>

#include <algorithm>

#include "core/theme/cairo_color.hpp"

namespace bramet {

namespace {

// Pango wants 16 bits per channel, and multiplying by 257 spreads 8 bits over the full range: 0xFF
// becomes 65535 and 0x80 becomes 32896.
guint16 colourChannel(color::Argb argb, int shift) { return static_cast<guint16>(((argb >> shift) & 0xFF) * 257); }

}  // namespace

void SearchRowPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, const ScoreRowContent& row,
                             const std::optional<ScoreTextMatch>& match, const ThemeData& theme, bool hovered,
                             ScoreRowPaintCache& cache) {
    // The tint fills the whole clip, so it also covers the snippet's room; it has to come first,
    // or it would lie over the text.
    if (hovered) {
        setSourceArgb(cr->cobj(), theme[color::ColorRole::onSurface]);
        cr->paint_with_alpha(0.05);
    }
    // A copy without the divider, because the library painter would draw its line between the song
    // and its snippet.
    ScoreRowContent top = row;
    top.divider = false;
    cr->save();
    ScoreRowPainter::paint(cr, width, ScoreRowPainter::kRowHeight, top, theme, false, cache);
    cr->restore();
    const double textX = 16 + ScoreRowPainter::kCover + 16;
    if (match && !match->snippet.empty()) {
        // Plain text with attributes: "<" or "&" in a song's text stay literal.
        const std::string text = "\u201C" + match->snippet + "\u201D";
        auto layout = Pango::Layout::create(cr);
        Pango::FontDescription font("Sans");
        font.set_absolute_size(12 * PANGO_SCALE);
        font.set_style(Pango::STYLE_ITALIC);
        layout->set_font_description(font);
        layout->set_text(text);
        layout->set_width(static_cast<int>(std::max(20.0, width - textX - row.rightInset) * PANGO_SCALE));
        layout->set_wrap(Pango::WRAP_WORD_CHAR);
        layout->set_height(-2);  // at most two lines
        layout->set_ellipsize(Pango::ELLIPSIZE_END);
        // Pango counts attribute positions in bytes, so the search runs over the quoted text: the
        // opening quote takes 3 bytes, and "it" in "Let it be" starts at 7 and ends at 9.
        const auto at = text.find(match->matched);
        if (!match->matched.empty() && at != std::string::npos) {
            Pango::AttrList attrs;
            const color::Argb bg = theme[color::ColorRole::primaryContainer];
            const color::Argb fg = theme[color::ColorRole::onPrimaryContainer];
            auto bold = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
            auto back = Pango::Attribute::create_attr_background(colourChannel(bg, 16), colourChannel(bg, 8), colourChannel(bg, 0));
            auto fore = Pango::Attribute::create_attr_foreground(colourChannel(fg, 16), colourChannel(fg, 8), colourChannel(fg, 0));
            for (Pango::Attribute* attr : {static_cast<Pango::Attribute*>(&bold), static_cast<Pango::Attribute*>(&back), static_cast<Pango::Attribute*>(&fore)}) {
                attr->set_start_index(static_cast<unsigned>(at));
                attr->set_end_index(static_cast<unsigned>(at + match->matched.size()));
                attrs.insert(*attr);
            }
            layout->set_attributes(attrs);
        }
        setSourceArgb(cr->cobj(), theme[color::ColorRole::onSurfaceVariant]);
        cr->move_to(textX, ScoreRowPainter::kRowHeight - 8);
        layout->show_in_cairo_context(cr);
    }
    if (row.divider) {
        setSourceArgb(cr->cobj(), theme.divider ? theme.divider : theme[color::ColorRole::outlineVariant], 0.5);
        cr->rectangle(row.dividerIndent, kRowExtent - 1, width - row.dividerIndent - row.rightInset, 1);
        cr->fill();
    }
}

}  // namespace bramet
