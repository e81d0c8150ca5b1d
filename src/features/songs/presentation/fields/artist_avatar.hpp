#pragma once

// ArtistAvatar: an artist's round picture: the initials on the secondary
// container colour without covers, the latest cover with one to three, a
// 2 x 2 mosaic with four. Hidden from screen readers. Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <pangomm/fontdescription.h>

#include "features/songs/domain/utils/library/library_artists.hpp"

namespace bramet {

class CoverCache;

// The first character of each of the first two words, upper-cased; empty
// when the name has no word.
std::string artistInitials(std::string_view name);

// The round picture itself, at (x, y): `pictures` are the decoded covers
// (one, or four for the mosaic; a missing one leaves its place plain); the
// initials in `font` when there are no cover paths at all.
struct ArtistAvatarLook {
    Gdk::RGBA background;
    Gdk::RGBA initials;
    Pango::FontDescription font;
};
void paintArtistAvatar(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double size, const LibraryArtist& artist,
                       const std::vector<Glib::RefPtr<Gdk::Pixbuf>>& pictures, bool initialsWhenBare,
                       const ArtistAvatarLook& look);

class ArtistAvatar : public Gtk::DrawingArea {
public:
    ArtistAvatar(LibraryArtist artist, int size, CoverCache* covers);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    void requestCovers();

    LibraryArtist _artist;
    int _size;
    CoverCache* _covers;
    std::vector<Glib::RefPtr<Gdk::Pixbuf>> _pictures;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

public:
    ~ArtistAvatar() override { *_alive = false; }
};

}  // namespace bramet
