#pragma once

// What the song rows would otherwise make again on every frame: the Pango
// layouts of titles, artists and pills, and the generated covers rendered
// once per seed, size, screen scale and theme colours. Keys carry everything
// the result depends on, so a renamed song, a new width or a theme switch
// finds a new entry instead of a stale one. Two generations bound the size:
// when the current one fills up it becomes the old one, and entries still
// in use move back on their next lookup. Main thread only (Pango).

#include <cairomm/context.h>
#include <pangomm/layout.h>

#include <cstddef>
#include <string>
#include <unordered_map>

#include "core/presentation/widgets/cover_art_image.hpp"
#include "core/theme/app_theme.hpp"

namespace bramet {

class ScoreRowPaintCache {
public:
    explicit ScoreRowPaintCache(std::size_t capacity = 600) : _capacity(capacity) {}

    // The family of the app's font ("Sans" for the system's); a change drops
    // the kept layouts, so the rows follow the font chosen in the settings.
    void setFontFamily(const std::string& family);

    // A single-paragraph layout in that family at `size` pixels; ellipsized at
    // `maxWidth` when that is positive. Updated to the context's transform
    // and font options before it is returned.
    Glib::RefPtr<Pango::Layout> layout(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double size,
                                       bool bold, double maxWidth = -1);

    // Paints the cover placeholder at (x, y), from a rendered copy when the
    // context maps it onto whole device pixels without rotation or skew.
    void paintPlaceholder(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, const CoverArtInputs& inputs,
                          const ThemeData& theme);

    // A placeholder rendered ahead, off the main thread when `drawnAnywhere`
    // allows: the rows copy it instead of drawing it in a frame. `scale` is
    // device pixels per point, as the rows' context maps them.
    struct Drawn {
        std::string key;
        Cairo::RefPtr<Cairo::ImageSurface> picture;
    };
    static Drawn drawPlaceholder(const CoverArtInputs& inputs, const ThemeData& theme, double scale);
    // A song's generated cover is plain cairo, drawn on any thread; the ink
    // style's placeholder holds an icon laid out by Pango (main thread only).
    static bool drawnAnywhere(const CoverArtInputs& inputs, const ThemeData& theme);
    void keepPlaceholder(Drawn drawn);

    void clear();
    std::size_t size() const { return _layouts.size() + _oldLayouts.size() + _covers.size() + _oldCovers.size(); }

private:
    template <typename Map>
    typename Map::mapped_type* find(Map& current, Map& old, const std::string& key);
    template <typename Map>
    void insert(Map& current, Map& old, std::string key, typename Map::mapped_type value);

    std::size_t _capacity;
    std::string _family = "Sans";
    std::unordered_map<std::string, Glib::RefPtr<Pango::Layout>> _layouts, _oldLayouts;
    std::unordered_map<std::string, Cairo::RefPtr<Cairo::ImageSurface>> _covers, _oldCovers;
};

}  // namespace bramet
