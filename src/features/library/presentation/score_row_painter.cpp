/*
 * Draws the library's rows straight onto a cairo context: song rows, artist rows and the footer
 * line. A song row is laid out from both edges inward: background and cover first, then the key
 * pills at the right, whose widest one decides how much room the title, artist, note and tags get.
 * Text is measured through the paint cache before it is placed, so measuring and painting share
 * one layout. Query marks go on a copy of such a layout. Apart from that cache, which the caller
 * may pass in to keep across frames, no state survives a call.
 */
#include "features/library/presentation/score_row_painter.hpp"

#include <pangomm/layout.h>

#include <cmath>

#include <gdkmm/general.h>

#include "core/presentation/widgets/cover_art_image.hpp"
#include "core/presentation/widgets/highlight_ranges.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/app_colors.hpp"
#include "features/collections/presentation/booklet_badge.hpp"
#include "features/songs/presentation/fields/artist_avatar.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {
namespace {

using color::ColorRole;

// The colour's own alpha and `alpha` multiply: 0x80FF0000 at 0.5 paints red at about 0.25.
void source(const Cairo::RefPtr<Cairo::Context>& cr, color::Argb argb, double alpha = 1.0) {
    cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        alpha * ((argb >> 24) & 0xFF) / 255.0);
}

// Only builds the path; the caller fills it or clips to it. The new sub-path keeps cairo from
// joining an earlier current point to the first arc, and cairo draws the straight sides itself
// between the arcs.
void rounded(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
    cr->begin_new_sub_path();
    cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
    cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
    cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
    cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
}

// The cached layout, or a copy of it with the query's places marked (bold on
// the primary container), so the cache never holds a marked layout. Marks are
// attributes over the plain text: "<" or "&" in a title stay literal.
Glib::RefPtr<Pango::Layout> marked(Glib::RefPtr<Pango::Layout> layout, const std::string& text,
                                   const std::string& query, const ThemeData& theme) {
    if (query.empty()) return layout;
    const auto ranges = highlightRanges(text, query);
    if (ranges.empty()) return layout;
    auto copy = layout->copy();
    Pango::AttrList attrs;
    const color::Argb bg = theme[ColorRole::primaryContainer];
    const color::Argb fg = theme[ColorRole::onPrimaryContainer];
    // Pango wants 16-bit channels; 257 maps 0xFF to exactly 65535 and 0 to 0.
    const auto channel = [](color::Argb argb, int shift) { return static_cast<guint16>(((argb >> shift) & 0xFF) * 257); };
    for (const auto& range : ranges) {
        auto back = Pango::Attribute::create_attr_background(channel(bg, 16), channel(bg, 8), channel(bg, 0));
        auto fore = Pango::Attribute::create_attr_foreground(channel(fg, 16), channel(fg, 8), channel(fg, 0));
        for (auto* attr : {&back, &fore}) {
            // Pango reads these as byte offsets into the UTF-8 text, with the end exclusive, so
            // ranges counted in characters would mark the wrong place after an accented letter.
            attr->set_start_index(static_cast<unsigned>(range.begin));
            attr->set_end_index(static_cast<unsigned>(range.end));
            attrs.insert(*attr);
        }
    }
    copy->set_attributes(attrs);
    return copy;
}

// A small rounded label; gives its width.
double pill(ScoreRowPaintCache& cache, const Cairo::RefPtr<Cairo::Context>& cr, double x, double y,
            const std::string& text, double size, color::Argb background, double backgroundAlpha,
            color::Argb foreground, bool paint = true) {
    auto layout = cache.layout(cr, text, size, true);
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    const double w = tw + 12, h = th + 4;
    if (paint) {
        rounded(cr, x, y, w, h, 4);
        source(cr, background, backgroundAlpha);
        cr->fill();
        source(cr, foreground);
        cr->move_to(x + 6, y + 2);
        layout->show_in_cairo_context(cr);
    }
    return w;
}

// A key pill: up to three version icons (13 px, 2 apart), "+N" past three,
// then the key, 1 px after the icons; gives its width.
double keyPill(ScoreRowPaintCache& cache, const Cairo::RefPtr<Cairo::Context>& cr, double x, double y,
               const KeyPill& key, color::Argb background, double backgroundAlpha, color::Argb foreground,
               bool paint = true) {
    constexpr double kIcon = 13;
    const std::size_t shown = std::min<std::size_t>(key.icons.size(), 3);
    const std::string more = key.icons.size() > 3 ? "+" + std::to_string(key.icons.size() - 3) : "";
    int th = 0, kw = 0, mw = 0;
    // An empty key is laid out as a space to get the line height, then its width is set to 0, so a
    // pill with icons alone is as tall as the others.
    auto keyLayout = cache.layout(cr, key.displayKey.empty() ? " " : key.displayKey, 11, true);
    keyLayout->get_pixel_size(kw, th);
    if (key.displayKey.empty()) kw = 0;
    Glib::RefPtr<Pango::Layout> moreLayout;
    if (!more.empty()) {
        int mh = 0;
        moreLayout = cache.layout(cr, more, 11, true);
        moreLayout->get_pixel_size(mw, mh);
    }
    // With five icons, "+2" 14 px wide and a key 10 px wide: 3 * 13 + 2 * 2 = 43, then 2 + 14
    // makes 59, then 1 + 10 makes 70, and the padding makes 82. The drawing steps below must
    // advance by the same amounts, or the text leaves the pill.
    double content = shown * kIcon + (shown > 1 ? (shown - 1) * 2.0 : 0.0);
    if (!more.empty()) content += 2 + mw;
    if (kw > 0) content += (shown > 0 ? 1 : 0) + kw;
    const double w = content + 12, h = th + 4;
    if (!paint) return w;
    rounded(cr, x, y, w, h, 4);
    source(cr, background, backgroundAlpha);
    cr->fill();
    double cx = x + 6;
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& icon = key.icons[i];
        const double iy = y + (h - kIcon) / 2;
        // A nonzero glyph picks one of the app's own icons; zero falls back to the icon named by
        // `symbol`.
        if (icon.glyph) {
            paintBrametIcon(cr->cobj(), static_cast<BrametIcon>(icon.glyph), cx, iy, kIcon, foreground);
        } else {
            paintAppIcon(cr->cobj(), icon.symbol, cx, iy, kIcon, foreground);
        }
        cx += kIcon + 2;
    }
    // Takes back the gap added after the last icon, so the "+N" and the key set their own
    // distance.
    if (shown > 0) cx -= 2;
    source(cr, foreground);
    if (moreLayout) {
        cx += 2;
        cr->move_to(cx, y + 2);
        moreLayout->show_in_cairo_context(cr);
        cx += mw;
    }
    if (kw > 0) {
        cx += shown > 0 ? 1 : 0;
        cr->move_to(cx, y + 2);
        keyLayout->show_in_cairo_context(cr);
    }
    return w;
}

// The cover scaled to cover the rounded square, or the generated placeholder.
void paintRowCover(ScoreRowPaintCache& cache, const Cairo::RefPtr<Cairo::Context>& cr, double x, double y,
                const ScoreRowContent& row, const ThemeData& theme) {
    const double size = ScoreRowPainter::kCover;
    // A missing or zero-sized picture goes to the placeholder, which also keeps the scale below
    // from dividing by zero.
    if (!row.cover || row.cover->get_width() <= 0 || row.cover->get_height() <= 0) {
        cache.paintPlaceholder(cr, x, y, ScoreRowPainter::coverPlaceholder(row.coverSeed), theme);
        return;
    }
    cr->save();
    cr->translate(x, y);
    rounded(cr, 0, 0, size, size, 16);
    cr->clip();
    const double w = row.cover->get_width(), h = row.cover->get_height();
    // The larger ratio fills the square and lets the longer side overflow evenly. A 200 by 100
    // picture in a 50 px square scales by 0.5 to 100 by 50 and starts at -25, and the clip cuts 25
    // px off each side.
    const double scale = std::max(size / w, size / h);
    cr->translate((size - w * scale) / 2, (size - h * scale) / 2);
    cr->scale(scale, scale);
    Gdk::Cairo::set_source_pixbuf(cr, row.cover, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
    cr->paint();
    cr->restore();
}

Brightness brightnessOf(const ThemeData& theme) { return theme.isDark() ? Brightness::dark : Brightness::light; }

}  // namespace

// Paints a sample row and footer so the fonts are loaded before a real row needs them. The text
// covers the bold and normal weights and the sizes of title, artist, tag and key. It really draws,
// so `cr` should be a scratch context. The row cache is dropped at the end; what lasts is what the
// font libraries keep.
void ScoreRowPainter::warmFonts(const Cairo::RefPtr<Cairo::Context>& cr, const ThemeData& theme) {
    ScoreRowContent row;
    row.title = "The Quick Brown Fox 0123456789";
    row.artist = "jumps over the lazy dog";
    row.coverSeed = row.title;
    row.tags = {Tag{.uuid = "t", .name = "Tag", .colorIndex = 0}};
    row.keys.pills = {{"G", "G", {}}};
    row.keys.more = 1;
    ScoreRowPaintCache once(16);
    paint(cr, 420, kRowHeight, row, theme, false, once);
    paintFooter(cr, 420, kRowHeight, "10 songs", theme, 16);
}

// For a single painting: the layouts are thrown away on return. A list that repaints should pass
// its own cache instead.
void ScoreRowPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                            const ScoreRowContent& row, const ThemeData& theme, bool hovered) {
    ScoreRowPaintCache once(64);
    paint(cr, width, height, row, theme, hovered, once);
}

void ScoreRowPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                            const ScoreRowContent& row, const ThemeData& theme, bool hovered,
                            ScoreRowPaintCache& cache) {
    cache.setFontFamily(theme.textTheme.fontFamily.value_or("Sans"));
    // Selection wins over hover. `paint` fills the whole clip, so the caller must have clipped the
    // context to the row.
    if (row.selected) {
        source(cr, theme[ColorRole::primaryContainer], 0.3);
        cr->paint();
    } else if (hovered) {
        source(cr, theme[ColorRole::onSurface], 0.05);
        cr->paint();
    }
    double x = 16;
    const double mid = height / 2;
    if (row.showCovers) {
        const double coverY = mid - kCover / 2;
        paintRowCover(cache, cr, x, coverY, row, theme);
        int nw = 0, nh = 0;
        // The veil and the check mark lie over the cover, so they come after it. With covers off,
        // the row's tint alone shows the selection.
        if (row.selected) {
            rounded(cr, x, coverY, kCover, kCover, 16);
            source(cr, theme[ColorRole::primary], 0.5);
            cr->fill();
            auto check = cache.layout(cr, "\u2713", 28, true);
            check->get_pixel_size(nw, nh);
            source(cr, theme[ColorRole::onPrimary]);
            cr->move_to(x + (kCover - nw) / 2, coverY + (kCover - nh) / 2);
            check->show_in_cairo_context(cr);
        }
        if (row.numbered && row.bookletNumber) {
            const BookletBadgeColors colors{theme[ColorRole::primary], theme[ColorRole::onPrimary],
                                            theme[ColorRole::surfaceContainerLow]};
            auto* raw = cr->cobj();
            const auto size = BookletBadge::measure(raw, *row.bookletNumber, 10);
            // The badge's right edge sits 12 px past the cover whatever its width, 4 px short of
            // where the text starts, so a longer number grows to the left.
            BookletBadge::paint(raw, x + kCover - size.width + 12, coverY - 6, *row.bookletNumber, colors, 10);
        }
        x += kCover + 16;
    } else if (row.numbered) {
        if (row.bookletNumber) {
            const BookletBadgeColors colors{theme[ColorRole::primary], theme[ColorRole::onPrimary],
                                            theme[ColorRole::surfaceContainerLow]};
            auto* raw = cr->cobj();
            const auto size = BookletBadge::measure(raw, *row.bookletNumber, 10);
            BookletBadge::paint(raw, x, mid - size.height / 2, *row.bookletNumber, colors, 10);
        }
        // The column is kept even for a song without a number, so titles stay aligned down the
        // list.
        x += 52 + 16;
    }

    // Key pills, right-aligned, stacked.
    const double right = width - row.rightInset;
    double keysWidth = 0;
    {
        struct Pill {
            const KeyPill* key = nullptr;  // none: the "+N" pill
            std::string more;
            std::pair<color::Argb, color::Argb> colors;
        };
        std::vector<Pill> pills;
        for (const auto& p : row.keys.pills) {
            std::pair<color::Argb, color::Argb> colors{theme[ColorRole::surfaceContainerHighest],
                                                       theme[ColorRole::onSurfaceVariant]};
            if (p.storedKey) {
                // A stored key that gives no pitch class keeps the neutral colours, like a pill
                // without a stored key.
                if (auto pc = ChordTransposer::getPitchClass(*p.storedKey)) {
                    colors = AppColors::pitchClassColors(*pc, brightnessOf(theme), theme.ink.enabled,
                                                         TagColorStyle::highContrast);
                }
            }
            // Points into `row.keys.pills`, not at a copy, so it stays valid for as long as the
            // row does.
            pills.push_back({&p, {}, colors});
        }
        if (row.keys.more > 0) {
            pills.push_back({nullptr, "+" + std::to_string(row.keys.more),
                             {theme[ColorRole::surfaceContainerHighest], theme[ColorRole::onSurfaceVariant]}});
        }
        const double pillHeight = 18;
        // Centres the stack on the row: three pills take 3 * 18 + 2 * 3 = 60 px and start 30 px
        // above the middle. The empty case is split off because the size is unsigned and 0 - 1
        // would wrap to a huge number.
        double y = mid - (pills.size() * pillHeight + (pills.empty() ? 0 : (pills.size() - 1) * 3)) / 2;
        for (const auto& p : pills) {
            const bool keyed = p.colors.first != theme[ColorRole::surfaceContainerHighest];
            // Measured first without painting, since the left edge depends on the width.
            const double w = p.key ? keyPill(cache, cr, 0, 0, *p.key, p.colors.first, 0, p.colors.second, false)
                                   : pill(cache, cr, 0, 0, p.more, 11, 0, 0, 0, false);
            if (p.key) {
                // A pitch colour is laid on at 0.45, the neutral background fully. Which one it is
                // follows from comparing the colour with the neutral one.
                keyPill(cache, cr, right - w, y, *p.key, p.colors.first, keyed ? 0.45 : 1.0, p.colors.second);
            } else {
                pill(cache, cr, right - w, y, p.more, 11, p.colors.first, 1.0, p.colors.second);
            }
            keysWidth = std::max(keysWidth, w);
            y += pillHeight + 3;
        }
    }
    const double textRight = right - (keysWidth > 0 ? keysWidth + 12 : 0);
    // The floor of 20 matters beyond looks: the cache reads a width of 0 or less as no limit, so a
    // very narrow row would otherwise get its title uncut.
    const double textWidth = std::max(20.0, textRight - x);

    auto title = marked(cache.layout(cr, row.title, 15, true, textWidth), row.title, row.highlight, theme);
    int tw = 0, th = 0;
    title->get_pixel_size(tw, th);
    int aw = 0, ah = 0;
    // The artist's natural size, without a limit: the height centres the two lines, and the width
    // tells below whether the artist needs its full share.
    cache.layout(cr, row.artist, 13, false)->get_pixel_size(aw, ah);
    const double top = mid - (th + 4 + ah) / 2;
    source(cr, theme[ColorRole::onSurface]);
    cr->move_to(x, top);
    title->show_in_cairo_context(cr);

    // Second line: the artist, then the tag chips in a clipped strip.
    const double lineY = top + th + 4;
    // The trailing note keeps its room; the artist gives way.
    int nw = 0, nh = 0;
    if (!row.artistNote.empty()) cache.layout(cr, row.artistNote, 13, false)->get_pixel_size(nw, nh);
    const double artistRoom = std::max(20.0, textWidth - nw);
    // With tags, the artist takes at most 60% of the room. For a text width of 300 and a note of
    // 50, the room is 250 and the limit 150; an artist 90 px wide takes just 90 and leaves the
    // rest to the chips.
    const double artistMax = row.tags.empty() ? artistRoom : std::min<double>(aw, artistRoom * 0.6);
    auto artist = marked(cache.layout(cr, row.artist, 13, false, artistMax), row.artist, row.highlight, theme);
    // Measured again because the text may now be ellipsized; the note and the chips start from
    // this width, not the natural one.
    artist->get_pixel_size(aw, ah);
    source(cr, theme[ColorRole::onSurfaceVariant]);
    cr->move_to(x, lineY);
    artist->show_in_cairo_context(cr);
    if (!row.artistNote.empty()) {
        auto note = cache.layout(cr, row.artistNote, 13, false, std::max(20.0, textWidth - aw));
        note->get_pixel_size(nw, nh);
        source(cr, theme[ColorRole::primary]);
        cr->move_to(x + aw, lineY);
        note->show_in_cairo_context(cr);
        // Adds the note's width, so the tag strip starts after both texts.
        aw += nw;
    }
    if (!row.tags.empty()) {
        cr->save();
        const double stripX = x + aw + 8;
        // The strip ends where the keys' gap begins, so a chip that does not fit is cut there
        // rather than drawn over the pills. Its width is held at 0 when the artist already reaches
        // that far.
        cr->rectangle(stripX, lineY - 2, std::max(0.0, textRight - stripX), ah + 4);
        cr->clip();
        double cx = stripX;
        for (const Tag& tag : row.tags) {
            const auto colors = AppColors::pitchClassColors(tag.colorIndex, brightnessOf(theme), theme.ink.enabled,
                                                            TagColorStyle::pastel);
            cx += pill(cache, cr, cx, lineY, tag.name, 10, colors.first, 1.0, colors.second) + 4;
            // Later chips would fall wholly outside the clip, so the loop stops.
            if (cx > textRight) break;
        }
        // Lifts the strip's clip, without which the divider below would not show.
        cr->restore();
    }

    if (row.divider) {
        // A divider colour of 0 means the theme sets none, and the outline colour stands in. The
        // line takes the row's last pixel and runs to the full width, ignoring the right inset.
        source(cr, theme.divider ? theme.divider : theme[ColorRole::outlineVariant], 0.5);
        cr->rectangle(row.dividerIndent, height - 1, width - row.dividerIndent, 1);
        cr->fill();
    }
}

// Shares the song row's left margin, cover size and text sizes, so both kinds line up in one list.
// It needs no selection state; hover is the one background it draws.
void ScoreRowPainter::paintArtist(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                                  const ArtistRowContent& row, const ThemeData& theme, bool hovered,
                                  ScoreRowPaintCache& cache) {
    cache.setFontFamily(theme.textTheme.fontFamily.value_or("Sans"));
    if (hovered) {
        source(cr, theme[ColorRole::onSurface], 0.05);
        cr->paint();
    }
    const double mid = height / 2;
    const double x = 16;
    auto rgba = [](color::Argb argb) {
        Gdk::RGBA c;
        c.set_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                   ((argb >> 24) & 0xFF) / 255.0);
        return c;
    };
    paintArtistAvatar(cr, x, mid - kCover / 2, kCover, row.artist, row.pictures, row.pictures.empty(),
                      {rgba(theme[ColorRole::secondaryContainer]), rgba(theme[ColorRole::onSecondaryContainer]),
                       Pango::FontDescription(theme.textTheme.fontFamily.value_or("Sans"))});
    const double right = width - row.rightInset;
    constexpr double kChevron = 24;
    paintAppIcon(cr->cobj(), "chevron_right", right - kChevron, mid - kChevron / 2, kChevron,
                 theme[ColorRole::onSurfaceVariant]);
    const double textX = x + kCover + 16;
    // Works inward from the right: at width 420 with an inset of 16, the chevron starts at 380 and
    // the text must end by 368. The name and the count are both cut at this width.
    const double textWidth = std::max(20.0, right - kChevron - 12 - textX);
    auto name = marked(cache.layout(cr, row.artist.name, 15, true, textWidth), row.artist.name, row.highlight, theme);
    int nw = 0, nh = 0;
    name->get_pixel_size(nw, nh);
    auto count = cache.layout(cr, row.songCount, 13, false, textWidth);
    int cw = 0, ch = 0;
    count->get_pixel_size(cw, ch);
    // Centres the name, a 4 px gap and the count as one block, so the heights must be measured
    // before either is drawn.
    const double top = mid - (nh + 4 + ch) / 2;
    source(cr, theme[ColorRole::onSurface]);
    cr->move_to(textX, top);
    name->show_in_cairo_context(cr);
    source(cr, theme[ColorRole::onSurfaceVariant]);
    cr->move_to(textX, top + nh + 4);
    count->show_in_cairo_context(cr);
    if (row.divider) {
        source(cr, theme.divider ? theme.divider : theme[ColorRole::outlineVariant], 0.5);
        cr->rectangle(row.dividerIndent, height - 1, width - row.dividerIndent, 1);
        cr->fill();
    }
}

// Uses its own small cache, so the footer's text never takes a place in the rows' cache.
void ScoreRowPainter::paintFooter(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                                  const std::string& text, const ThemeData& theme, double leftInset) {
    ScoreRowPaintCache once(4);
    once.setFontFamily(theme.textTheme.fontFamily.value_or("Sans"));
    auto layout = once.layout(cr, text, 13, false);
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    source(cr, theme[ColorRole::onSurfaceVariant]);
    // Centred in the space right of the inset, not in the whole row: width 420, inset 100 and text
    // 120 start at 100 + 200 / 2 = 200. The text has no width limit, so a long one is not
    // ellipsized.
    cr->move_to(leftInset + (width - leftInset - w) / 2, (height - h) / 2);
    layout->show_in_cairo_context(cr);
}

}  // namespace bramet
