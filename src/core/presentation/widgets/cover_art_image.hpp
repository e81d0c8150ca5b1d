#pragma once

// A song's or setlist's cover at a square size: the cover file when there is
// one (decoded off the main thread at the width the size needs), a loading
// square while a cover is fetched, else a placeholder: the generated cover
// for songs, an icon on a coloured square otherwise. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <cairomm/surface.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include "core/presentation/widgets/cover_cache.hpp"
#include "core/theme/theme_controller.hpp"

namespace bramet {

struct CoverArtInputs {
    std::optional<std::string> coverPath;
    double size = 56;
    bool loading = false;
    std::string seed;
    // Milliseconds since the epoch of the record's last update; part of the
    // picture's identity, so a replaced file shows anew.
    std::optional<std::int64_t> updatedAtMs;
    std::string placeholderIcon = "music_note";
    std::optional<color::Argb> placeholderBackground;
    std::optional<color::Argb> placeholderIconColor;
    double cornerRadius = 16;
    bool border = true;
};

// The colour of a placeholder icon without a given colour: one of the 18
// Material primary swatches, by the seed.
color::Argb coverHashColor(std::string_view seed);

// Paints the placeholder into (0, 0, size, size).
void paintCoverPlaceholder(cairo_t* cr, const CoverArtInputs& inputs, const ThemeData& theme);

// A square picture `size` points wide at `scale` device pixels a point,
// painted once by `paint` (plain cairo: any thread).
Cairo::RefPtr<Cairo::ImageSurface> coverPictureSurface(double size, double scale,
                                                       const std::function<void(cairo_t*)>& paint);

class CoverArtImage : public Gtk::DrawingArea {
public:
    CoverArtImage(CoverCache& cache, ThemeDataHolder& theme, CoverArtInputs inputs);
    ~CoverArtImage() override;

    void setInputs(CoverArtInputs inputs);
    const CoverArtInputs& inputs() const { return _inputs; }
    // What shows now (for tests): "loading", "cover", "waiting" or "placeholder".
    std::string showing() const;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_unmap() override;

private:
    // What the picture shows, drawn at the widget's own origin.
    void paintPicture(cairo_t* cr, const ThemeData& theme, const Glib::RefPtr<Gdk::Pixbuf>& pixbuf);
    void checkFile();
    CoverImageRequest currentRequest() const;
    // Forgets the drawn picture: the next paint draws it anew.
    void redraw();

    CoverCache& _cache;
    ThemeDataHolder& _theme;
    CoverArtInputs _inputs;
    bool _exists;
    std::optional<std::string> _checkedPath;
    // The last picture drawn, in device pixels, and what it was drawn from:
    // a list repaints its rows far more often than a row's picture changes,
    // and a generated cover or a scaled file costs far more than a copy.
    struct Drawn {
        Cairo::RefPtr<Cairo::ImageSurface> surface;
        const ThemeData* theme = nullptr;
        Glib::RefPtr<Gdk::Pixbuf> pixbuf;
        int scale = 0;
    };
    Drawn _drawn;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
