/*
 * Turns an artist into a round picture, in two stages. The constructor asks the cover cache for
 * one or four pictures, and their callbacks fill numbered slots and queue a redraw. Drawing then
 * hands whatever slots are filled to a free function that works from its arguments alone, so it
 * needs no widget. Initials stand in when no cover was ever to be expected, not while one is still
 * loading.
 */
#include "features/songs/presentation/fields/artist_avatar.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include <gdkmm/general.h>
#include <pangomm/layout.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/style_colors.hpp"
#include "core/text/text.hpp"

namespace bramet {

namespace {

// Takes a whole user-perceived character, not a byte or code point: an "e" followed by a combining
// accent stays in one piece. For empty text the iterator reports DONE and the result is empty.
std::string firstCharacter(const std::string& word) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(word);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return word.substr(0, 1);
    it->setText(text);
    const int32_t end = it->following(0);
    std::string out;
    text.tempSubString(0, end == icu::BreakIterator::DONE ? text.length() : end).toUTF8String(out);
    return out;
}

}  // namespace

std::string artistInitials(std::string_view name) {
    std::string out;
    int words = 0;
    for (const auto& word : text::split(text::trim(name), " ")) {
        // Empty pieces, as between two adjacent spaces, do not count as words, so "the  big band"
        // still gives "TB".
        if (word.empty()) continue;
        out += text::toUpper(firstCharacter(std::string(word)));
        if (++words == 2) break;
    }
    return out;
}

ArtistAvatar::ArtistAvatar(LibraryArtist artist, int size, CoverCache* covers)
    : _artist(std::move(artist)), _size(size), _covers(covers) {
    set_size_request(size, size);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    get_accessible()->set_role(Atk::ROLE_REDUNDANT_OBJECT);
    requestCovers();
}

void ArtistAvatar::requestCovers() {
    if (!_covers || _artist.coverPaths.empty()) return;
    // Two or three covers still give one picture, the first path; from four up, the first four are
    // used.
    const std::size_t wanted = _artist.coverPaths.size() >= 4 ? 4 : 1;
    // The slots must exist before the first request, since callbacks write by index, in whatever
    // order the pictures arrive.
    _pictures.assign(wanted, {});
    for (std::size_t i = 0; i < wanted; ++i) {
        const double tile = wanted == 4 ? _size / 2.0 : _size;
        _covers->request(coverImageProvider(_artist.coverPaths[i], get_scale_factor(), tile),
                         [this, alive = _alive, i](Glib::RefPtr<Gdk::Pixbuf> picture) {
                             // The flag is shared and captured by value, so it outlives the
                             // widget; it must be read before any member is touched.
                             if (!*alive) return;
                             _pictures[i] = std::move(picture);
                             queue_draw();
                         });
    }
}

void paintArtistAvatar(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double size, const LibraryArtist& artist,
                       const std::vector<Glib::RefPtr<Gdk::Pixbuf>>& pictures, bool initialsWhenBare,
                       const ArtistAvatarLook& look) {
    cr->save();
    cr->translate(x, y);
    cr->arc(size / 2, size / 2, size / 2, 0, 2 * M_PI);
    cr->clip();
    Gdk::Cairo::set_source_rgba(cr, look.background);
    cr->paint();

    const bool anyPicture = std::any_of(pictures.begin(), pictures.end(), [](const auto& p) { return bool(p); });
    if (anyPicture) {
        // A picture that failed leaves its place in the plain colour.
        const double tile = pictures.size() == 4 ? size / 2 : size;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const auto& picture = pictures[i];
            if (!picture) continue;
            // Slots fill row by row: index 1 is top right, index 2 bottom left.
            const double tx = (i % 2) * tile;
            const double ty = (i / 2) * tile;
            // The larger ratio makes the picture cover its tile, and the overhang is cut evenly:
            // 200 x 100 in a tile of 50 scales by 0.5 to 100 x 50 and starts 25 to the left.
            const double scale = std::max(tile / picture->get_width(), tile / picture->get_height());
            // Saved per picture, or the clip and scale of one tile would carry over to the next.
            cr->save();
            cr->rectangle(tx, ty, tile, tile);
            cr->clip();
            cr->translate(tx + (tile - picture->get_width() * scale) / 2, ty + (tile - picture->get_height() * scale) / 2);
            cr->scale(scale, scale);
            Gdk::Cairo::set_source_pixbuf(cr, picture, 0, 0);
            cr->paint();
            cr->restore();
        }
    } else if (initialsWhenBare) {
        auto layout = Pango::Layout::create(cr);
        layout->set_text(artistInitials(artist.name));
        Pango::FontDescription font = look.font;
        font.set_weight(Pango::WEIGHT_BOLD);
        // An absolute size follows the circle and not the font resolution: a size of 36 gives
        // letters of 11.52 units.
        font.set_absolute_size(size * 0.32 * PANGO_SCALE);
        layout->set_font_description(font);
        int w = 0;
        int h = 0;
        layout->get_pixel_size(w, h);
        Gdk::Cairo::set_source_rgba(cr, look.initials);
        cr->move_to((size - w) / 2.0, (size - h) / 2.0);
        layout->show_in_cairo_context(cr);
    }
    cr->restore();
}

bool ArtistAvatar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double size = _size;
    paintArtistAvatar(cr, (get_allocated_width() - size) / 2.0,
                      (get_allocated_height() - size) / 2.0, size, _artist, _pictures,
                      _artist.coverPaths.empty() || !_covers,
                      {styleColor(*this, "secondary_container"), styleColor(*this, "on_secondary_container"),
                       get_style_context()->get_font()});
    return true;
}

}  // namespace bramet
