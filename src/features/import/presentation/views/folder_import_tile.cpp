/*
 * Paints the rows of the folder import list straight with Cairo and Pango, and builds a one-line
 * text form of a row. paintFolderImportRow finishes early for section titles; for other rows it
 * places the cover from the left and the marks from the right, then fits the text between them.
 * FolderImportCover is a widget that draws through the same paintCover, so covers look alike in
 * both places. Tinted icons sit in one unlocked cache shared by all calls, so painting must stay
 * on one thread.
 */
#include "features/import/presentation/views/folder_import_tile.hpp"

#include <cmath>
#include <map>
#include <tuple>

#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>
#include <pangomm/layout.h>

#include "core/presentation/widgets/style_colors.hpp"
#include "core/theme/app_colors.hpp"
#include "features/setlists/domain/setlist_colors.hpp"

namespace bramet {

namespace {

using Kind = FolderImportRow::Kind;
using Status = FolderImportItemStatus;

// Reads the colour as 0xAARRGGBB. A given alpha replaces the colour's own, and the negative
// default keeps it: 0x80FFFFFF paints at 128/255, about half, unless an alpha is passed.
void setTileSource(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb, double alpha = -1) {
    cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        alpha >= 0 ? alpha : ((argb >> 24) & 0xFF) / 255.0);
}
void setTileSource(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::RGBA& c, double alpha = 1) {
    cr->set_source_rgba(c.get_red(), c.get_green(), c.get_blue(), c.get_alpha() * alpha);
}

// The new sub-path keeps Cairo from drawing a line from an earlier point to the first arc. The
// four arcs run clockwise from the top right; Cairo joins them with the straight edges, and
// close_path adds the last one.
void tileRoundedSquare(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double size, double radius) {
    cr->begin_new_sub_path();
    cr->arc(x + size - radius, y + radius, radius, -M_PI / 2, 0);
    cr->arc(x + size - radius, y + size - radius, radius, 0, M_PI / 2);
    cr->arc(x + radius, y + size - radius, radius, M_PI / 2, M_PI);
    cr->arc(x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cr->close_path();
}

// A negative index takes the colours from the title, as setlist rows do; otherwise the index picks
// a palette entry.
std::pair<std::uint32_t, std::uint32_t> coverColors(const std::string& title, int paletteIndex, bool dark) {
    if (paletteIndex < 0) {
        const auto colors = setlistColors(title, dark);
        return {colors.background, colors.frame};
    }
    const auto colors = AppColors::getPaletteColors(paletteIndex, dark ? Brightness::dark : Brightness::light, false);
    return {colors.first, colors.second};
}

// Icons are looked up and tinted once per name, colour and size: a row is
// painted on every scroll frame.
Glib::RefPtr<Gdk::Pixbuf> tintedIcon(const std::string& name, const Gdk::RGBA& color, int size) {
    static std::map<std::tuple<std::string, std::string, int>, Glib::RefPtr<Gdk::Pixbuf>> cache;
    // The colour goes in as text, because Gdk::RGBA has no ordering that a map key could use.
    const auto key = std::make_tuple(name, color.to_string(), size);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    Glib::RefPtr<Gdk::Pixbuf> pixbuf;
    try {
        auto info = Gtk::IconTheme::get_default()->lookup_icon(name, size, Gtk::ICON_LOOKUP_FORCE_SIZE);
        if (info) {
            bool symbolic = false;
            // The same colour is passed for the success, warning and error parts too, so the whole
            // icon comes out in one tint.
            pixbuf = info.load_symbolic(color, color, color, color, symbolic);
        }
    } catch (const Glib::Error&) {
        // A missing icon leaves its place empty.
    }
    // Keeps the cache from growing without end. The test runs before the insert, so it holds at
    // most 257 entries, and after a clear the icons are simply looked up again.
    if (cache.size() > 256) cache.clear();
    // An empty result is stored as well, so a missing icon is not searched for again on every
    // frame.
    cache.emplace(key, pixbuf);
    return pixbuf;
}

// cx and cy are the centre. The offset uses the pixbuf's real size, which may differ from the size
// asked for.
void paintIcon(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& name, const Gdk::RGBA& color, int size,
               double cx, double cy) {
    auto pixbuf = tintedIcon(name, color, size);
    if (!pixbuf) return;
    Gdk::Cairo::set_source_pixbuf(cr, pixbuf, cx - pixbuf->get_width() / 2.0, cy - pixbuf->get_height() / 2.0);
    cr->paint();
}

// Ignores the alpha byte and returns an opaque colour.
Gdk::RGBA rgba(std::uint32_t argb) {
    Gdk::RGBA c;
    c.set_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0, 1.0);
    return c;
}

// Everything scales with size: 56 gives a corner radius of 14 and an icon of 28, centred. When
// checked, a half-transparent wash of the frame colour goes over the cover and the check mark
// takes the icon's place.
void paintCover(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, int size, const std::string& iconName,
                std::uint32_t background, std::uint32_t frame, bool checked) {
    tileRoundedSquare(cr, x, y, size, size / 4.0);
    setTileSource(cr, background);
    cr->fill();
    if (checked) {
        // The path is built again because fill() has cleared it.
        tileRoundedSquare(cr, x, y, size, size / 4.0);
        setTileSource(cr, frame, 0.5);
        cr->fill();
    }
    paintIcon(cr, checked ? "object-select-symbolic" : iconName, rgba(frame), size / 2, x + size / 2.0, y + size / 2.0);
}

Glib::RefPtr<Pango::Layout> line(Gtk::Widget& canvas, const std::string& text, bool bold, double width) {
    auto layout = canvas.create_pango_layout(text);
    if (bold) {
        Pango::FontDescription font = canvas.get_style_context()->get_font();
        font.set_weight(Pango::WEIGHT_BOLD);
        layout->set_font_description(font);
    }
    // Pango counts in units of 1/1024, so a width of 80 becomes 81920. The floor at zero matters
    // in a narrow row: a width of -1 tells Pango there is no limit, which would switch the
    // ellipsis off.
    layout->set_width(static_cast<int>(std::max(0.0, width) * PANGO_SCALE));
    layout->set_ellipsize(Pango::ELLIPSIZE_END);
    return layout;
}

const char* statusIcon(Status status) {
    switch (status) {
        case Status::imported: return "emblem-ok-symbolic";
        case Status::inLibrary:
        case Status::repeated: return "folder-music-symbolic";
        case Status::unreadable: return "action-unavailable-symbolic";
        // No icon for a waiting row, and the caller then reserves no space for one. Importing
        // lands here too, but its ring is drawn before this function is asked.
        default: return nullptr;
    }
}

}  // namespace

std::string folderImportRowName(const FolderImportRow& row, const ImportTexts& texts) {
    std::string name = row.title + (row.subtitle.empty() ? "" : ", " + row.subtitle);
    // Only imported needs adding: statusNote() gives no text for it, while the library, repeated
    // and unreadable cases already have words in the subtitle.
    if (row.status == Status::imported) name += ", " + texts.statusImported();
    if (row.kind == Kind::folder) name += ", " + (row.expanded ? texts.hideSongs() : texts.showSongs());
    return name;
}

void paintFolderImportRow(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& canvas, const FolderImportRow& row,
                          const ImportTexts& texts, bool dark, const VirtualList::RowState& state) {
    const auto text = styleColor(canvas, "on_surface");
    const auto secondary = styleColor(canvas, "on_surface_variant");
    const double w = state.width;
    const double h = state.height;
    if (row.kind == Kind::section) {
        auto title = line(canvas, row.title, true, w - 96);
        int tw = 0, th = 0;
        title->get_pixel_size(tw, th);
        setTileSource(cr, styleColor(canvas, "primary"));
        cr->move_to(16, h - th - 8);
        title->show_in_cairo_context(cr);
        auto count = line(canvas, row.subtitle, false, 80);
        int cw = 0, ch = 0;
        count->get_pixel_size(cw, ch);
        setTileSource(cr, secondary);
        cr->move_to(w - 16 - cw, h - ch - 8);
        count->show_in_cairo_context(cr);
        return;
    }
    if (row.tappable && (state.hovered || state.pressed)) {
        setTileSource(cr, text, state.pressed ? 0.12 : 0.06);
        cr->rectangle(0, 0, w, h);
        cr->fill();
    }
    // A skipped song, or one left out of the choice, reads faded.
    const bool dim = row.kind == Kind::skipped || !row.selected;
    // The whole row is drawn into a group and faded once at the end, so overlapping layers of the
    // cover do not show through each other. From here on no return may skip the matching pop.
    if (dim) cr->push_group();
    std::string icon = "audio-x-generic-symbolic";
    int palette = 7;
    if (row.kind == Kind::setlist) {
        icon = "view-list-symbolic";
        palette = -1;
    } else if (row.kind == Kind::folder) {
        icon = "folder-symbolic";
        // Folder colours repeat after twelve: the folder at position 14 gets entry 2.
        palette = row.index % 12;
    }
    const double x = row.nested ? 32 : 8;
    constexpr int kCover = 56;
    const auto [background, frame] = coverColors(row.title, palette, dark);
    paintCover(cr, x, (h - kCover) / 2, kCover, icon, background, frame, row.checked);

    // `end` is the right limit of the text, and each mark moves it left. With w = 400 a song
    // starts at 388, and a status mark leaves 352; text starting at 76 then has 276 to fill.
    double end = w - 12;
    if (row.kind == Kind::folder) {
        paintIcon(cr, row.expanded ? "pan-up-symbolic" : "pan-down-symbolic", text, 16,
                  w - kFolderImportArrowWidth / 2, h / 2);
        end = w - kFolderImportArrowWidth;
    }
    if (row.status == Status::importing) {
        // A still ring: the count in the bar above moves, the row need not.
        setTileSource(cr, styleColor(canvas, "primary"));
        cr->set_line_width(2.5);
        // Three quarters of a circle, starting at the right and running clockwise.
        cr->arc(end - 12, h / 2, 9, 0, 1.5 * M_PI);
        cr->stroke();
        end -= 36;
    } else if (row.status) {
        if (const char* name = statusIcon(*row.status)) {
            paintIcon(cr, name, *row.status == Status::imported ? styleColor(canvas, "primary") : secondary, 20,
                      end - 12, h / 2);
            end -= 36;
        }
    }

    const double textX = x + kCover + 12;
    auto title = line(canvas, row.title, true, end - textX);
    int tw = 0, th = 0;
    title->get_pixel_size(tw, th);
    Glib::RefPtr<Pango::Layout> subtitle;
    int sw = 0, sh = 0;
    if (!row.subtitle.empty()) {
        subtitle = line(canvas, row.subtitle, false, end - textX);
        subtitle->get_pixel_size(sw, sh);
    }
    // Centres the text block, with a gap of 2 only when there is a subtitle. For h = 72, a title
    // of 20 and a subtitle of 16, the title starts at 17 and the subtitle at 39.
    const double top = (h - th - sh - (subtitle ? 2 : 0)) / 2;
    setTileSource(cr, text);
    cr->move_to(textX, top);
    title->show_in_cairo_context(cr);
    if (subtitle) {
        setTileSource(cr, secondary);
        cr->move_to(textX, top + th + 2);
        subtitle->show_in_cairo_context(cr);
    }
    if (dim) {
        // Closes the group opened above, under the same condition, and paints it at half strength.
        cr->pop_group_to_source();
        cr->paint_with_alpha(0.5);
    }
}

FolderImportCover::FolderImportCover(int size, std::string title, std::string iconName, int paletteIndex, bool dark,
                                     bool checked)
    : _size(size), _iconName(std::move(iconName)), _checked(checked) {
    set_size_request(size, size);
    set_valign(Gtk::ALIGN_CENTER);
    // The colours are worked out once, so the title is not kept and `dark` stays as it was at
    // construction.
    std::tie(_background, _frame) = coverColors(title, paletteIndex, dark);
}

bool FolderImportCover::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    paintCover(cr, 0, 0, _size, _iconName, _background, _frame, _checked);
    // Returning true ends the handling of this draw signal.
    return true;
}

}  // namespace bramet
