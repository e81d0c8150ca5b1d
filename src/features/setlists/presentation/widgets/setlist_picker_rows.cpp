/*
 * Makes the functions that paint setlist rows and folder rows straight onto a list canvas with
 * Cairo and Pango. Each paint starts with the hover tint, then draws the picture or icon, the text
 * and the selection disc over it. Setlist rows read covers, settings, language and song counts
 * from the provider scope on each paint, so nothing is stored in between. A missing cover is
 * requested during painting, and its arrival queues another draw. Drawing order matters because
 * the helpers share one context, with its path, clip and source.
 */
#include "features/setlists/presentation/widgets/setlist_picker_rows.hpp"

#include <cmath>
#include <memory>
#include <vector>

#include <gdkmm/general.h>

#include "core/presentation/widgets/cover_art_image.hpp"
#include "core/providers/app_providers.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/style_colors.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/short_date.hpp"
#include "features/setlists/domain/folder_icons.hpp"
#include "features/setlists/domain/setlist_colors.hpp"
#include "features/setlists/domain/setlist_dates.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/utils/folder_texts.hpp"
#include "features/setlists/presentation/widgets/setlist_cover.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

// Only lays down the path; the caller fills, strokes or clips it. The new sub-path stops Cairo
// from drawing a line from an earlier point to the first arc. The radius should not exceed half
// the shorter side, or the corners overlap.
void rowRoundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
    cr->begin_new_sub_path();
    cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
    cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
    cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
    cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
}

// Takes a colour packed as alpha, red, green, blue from the highest byte down. For example
// 0x80FF0000 gives red 1.0 at an alpha of 128/255, about 0.5.
void setRowArgb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb) {
    cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0);
}

void setRole(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& canvas, const std::string& role) {
    const auto c = styleColor(canvas, role);
    cr->set_source_rgba(c.get_red(), c.get_green(), c.get_blue(), c.get_alpha());
}

std::uint32_t rowArgbOf(const Gdk::RGBA& c) {
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
    return byte(c.get_alpha()) << 24 | byte(c.get_red()) << 16 | byte(c.get_green()) << 8 | byte(c.get_blue());
}

// Pressed wins over hovered, with twice the tint. The colour's own alpha is replaced by these
// values, and the tint goes under everything painted later.
void paintHover(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& canvas, const VirtualList::RowState& state) {
    if (!state.hovered && !state.pressed) return;
    const auto tint = styleColor(canvas, "on_surface");
    cr->set_source_rgba(tint.get_red(), tint.get_green(), tint.get_blue(), state.pressed ? 0.12 : 0.06);
    cr->rectangle(0, 0, state.width, state.height);
    cr->fill();
}

// Text of `markup` at (x, y), cut with an ellipsis at `width`; returns its height.
int paintText(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& canvas, const std::string& text, bool bold,
              double x, double y, double width, const std::string& role) {
    auto layout = canvas.create_pango_layout(text);
    if (bold) {
        Pango::AttrList attrs;
        auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
        attrs.insert(weight);
        layout->set_attributes(attrs);
    }
    // Pango counts in 1/1024 px units and takes a negative width as no limit. The clamp to 0 keeps
    // a very narrow row from turning the ellipsis off.
    layout->set_width(static_cast<int>(std::max(0.0, width) * PANGO_SCALE));
    layout->set_ellipsize(Pango::ELLIPSIZE_END);
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    setRole(cr, canvas, role);
    cr->move_to(x, y);
    layout->show_in_cairo_context(cr);
    return th;
}


// The picture a setlist shows in lists, painted: its own cover in a frame
// of its colours, else the covers of its first songs (one, or four in a
// grid), else its colours with a music-list icon. A cover not yet decoded
// is asked of the cover cache, and the canvas repaints when it lands.
void paintPickerSetlistCover(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& canvas, ProviderScope& scope,
                             const Setlist& setlist, double x, double y, double size) {
    auto theme = scope.get(themeDataProvider).get();
    const auto colors = setlistColors(setlist.name, theme && theme->isDark());
    std::vector<Score> songs;
    const bool own = setlist.coverPath && !setlist.coverPath->empty();
    // Song covers are looked up only without an own picture and with covers switched on. Otherwise
    // songs stays empty, and its size of 0 goes into the layout choice below.
    if (!own && scope.get(appSettingsProvider).showCovers().get()) {
        songs = scope.get(setlistCoverScoresProvider, setlist.uuid).coverScores();
    }
    const std::string layout = setlistCoverLayout(setlist.coverPath, songs.size());
    const double radius = 14;
    if (layout == "placeholder") {
        rowRoundedRect(cr, x, y, size, size, radius);
        setRowArgb(cr, colors.background);
        cr->fill_preserve();
        setRowArgb(cr, colors.frame);
        cr->set_line_width(1);
        cr->stroke();
        paintAppIcon(cr->cobj(), "queue_music", x + 10, y + 10, size - 20, colors.frame);
        return;
    }
    rowRoundedRect(cr, x, y, size, size, radius);
    setRowArgb(cr, colors.frame);
    cr->fill();
    // The frame grows with the picture: at 48 px it is about 1.7 px wide, leaving an inner side of
    // about 44.6 px. The inner radius shrinks by the same amount, so both curves share a centre.
    const double frame = size / 28.0;
    const double inner = size - 2 * frame;
    cr->save();
    rowRoundedRect(cr, x + frame, y + frame, inner, inner, std::max(0.0, radius - frame));
    setRowArgb(cr, colors.background);
    // The path is kept after the fill because the clip needs it; the clip then rounds the corners
    // of whatever picture is drawn inside. It lasts until the restore at the end.
    cr->fill_preserve();
    cr->clip();
    auto& cache = scope.get(coverCacheProvider);
    // Draws one square picture at (px, py), or a placeholder seeded with the given text while
    // there is none. Without a theme the square keeps the background colour.
    auto paintOne = [&](const std::optional<std::string>& path, const std::string& seed, double px, double py,
                        double side) {
        Glib::RefPtr<Gdk::Pixbuf> picture;
        if (path && !path->empty()) {
            const CoverImageRequest request = coverImageProvider(*path, canvas.get_scale_factor(), side);
            picture = cache.peek(request);
            // A request that failed is not made again, otherwise each repaint would ask for the
            // same broken picture.
            if (!picture && !cache.failed(request)) {
                // Held until the answer: the canvas may be gone by then.
                std::shared_ptr<GtkWidget> held(GTK_WIDGET(g_object_ref(canvas.gobj())),
                                                [](GtkWidget* w) { g_object_unref(w); });
                cache.request(request, [held](Glib::RefPtr<Gdk::Pixbuf> landed) {
                    if (landed) gtk_widget_queue_draw(held.get());
                });
            }
        }
        cr->save();
        cr->translate(px, py);
        if (picture) {
            // The larger ratio makes the picture cover the square, with the excess cut evenly. A
            // 300 x 200 picture at side 48 scales by 0.24 to 72 x 48 and is shifted by -12, losing
            // 12 px at each side.
            const double scale = std::max(side / picture->get_width(), side / picture->get_height());
            cr->rectangle(0, 0, side, side);
            cr->clip();
            cr->translate((side - picture->get_width() * scale) / 2, (side - picture->get_height() * scale) / 2);
            cr->scale(scale, scale);
            Gdk::Cairo::set_source_pixbuf(cr, picture, 0, 0);
            cr->paint();
        } else if (theme) {
            paintCoverPlaceholder(cr->cobj(),
                                  CoverArtInputs{.size = side, .seed = seed, .cornerRadius = 0, .border = false},
                                  *theme);
        }
        cr->restore();
    };
    if (layout == "own") {
        paintOne(setlist.coverPath, setlist.name, x + frame, y + frame, inner);
    } else if (layout == "grid") {
        // Needs at least four songs, which the "grid" layout has to guarantee. The remainder gives
        // the column and the whole division the row, so the third song (i = 2) lands at the lower
        // left.
        for (int i = 0; i < 4; ++i) {
            const auto& song = songs[static_cast<std::size_t>(i)];
            paintOne(song.coverArtPath(), song.title(), x + frame + (i % 2) * inner / 2,
                     y + frame + (i / 2) * inner / 2, inner / 2);
        }
    } else {
        // The remaining layout uses the first song, so the list must not be empty here.
        paintOne(songs.front().coverArtPath(), songs.front().title(), x + frame, y + frame, inner);
    }
    cr->restore();
}

}  // namespace

// The returned painter keeps a pointer to the scope, which must therefore outlive it. Language and
// song count are looked up at each paint, so a repaint shows their current values.
SelectionPickerConfig<Setlist, std::string>::RowPainter setlistPickerRowPainter(ProviderScope& scope) {
    auto* scopePtr = &scope;
    return [scopePtr](const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& canvas, const Setlist& setlist,
                      std::optional<std::size_t> position, const VirtualList::RowState& state) {
        ProviderScope& scope = *scopePtr;
        paintHover(cr, canvas, state);
        constexpr double kCover = 48;
        // Centres the cover: in a 64 px row it starts 8 px from the top.
        const double top = (state.height - kCover) / 2;
        paintPickerSetlistCover(cr, canvas, scope, setlist, 12, top, kCover);

        const AppLocalizations& l = scope.get(appMessagesProvider).current();
        std::string summary = folderSongCount(l, scope.get(setlistSongCountProvider, setlist.uuid).songCount());
        if (setlist.date) summary += " - " + formatShortDate(l.localeName(), localDayOf(*setlist.date));
        const double textX = 12 + kCover + 16;
        // The 56 px kept free at the end hold the disc, which spans 14 to 42 px from the edge,
        // plus a 14 px gap. A 400 px row leaves 268 px for the text.
        const double textWidth = state.width - textX - 56;
        // The name starts 19 px above the middle, at 13 px in a 64 px row. Its measured height
        // then places the summary 2 px below it, so larger fonts do not make the two lines
        // overlap.
        const int nameHeight = paintText(cr, canvas, setlist.name, true, textX, state.height / 2 - 19, textWidth, "on_surface");
        paintText(cr, canvas, summary, false, textX, state.height / 2 - 19 + nameHeight + 2, textWidth,
                  "on_surface_variant");
        cr->begin_new_path();  // the text left a current point behind
        paintSelectionDisc(cr, canvas, state.width - 28, state.height / 2, 14, position, false);
    };
}

SelectionPickerConfig<SetlistTag, std::string>::RowPainter folderPickerRowPainter() {
    return [](const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& canvas, const SetlistTag& folder,
              std::optional<std::size_t> position, const VirtualList::RowState& state) {
        paintHover(cr, canvas, state);
        // Icon, bold name, the tick at the end, a thin line under the row.
        paintAppIcon(cr->cobj(), getFolderIcon(folder.iconName), 16, state.height / 2 - 12, 24,
                     rowArgbOf(styleColor(canvas, "primary")));
        // This layout is made only to measure the height that centres the name; paintText builds
        // its own for drawing.
        auto layout = canvas.create_pango_layout(folder.name);
        int tw = 0, th = 0;
        layout->get_pixel_size(tw, th);
        paintText(cr, canvas, folder.name, true, 56, (state.height - th) / 2, state.width - 56 - 56, "on_surface");
        // Showing the text leaves a current point, and an arc added to that path would be joined
        // to it by a line.
        cr->begin_new_path();
        paintSelectionDisc(cr, canvas, state.width - 28, state.height / 2, 14, position, false);
        const auto line = styleColor(canvas, "divider");
        cr->set_source_rgba(line.get_red(), line.get_green(), line.get_blue(), line.get_alpha());
        // The line fills the last pixel of the row, from the icon's left edge to the row's end.
        cr->rectangle(16, state.height - 1, std::max(0.0, state.width - 16), 1);
        cr->fill();
    };
}

}  // namespace bramet
