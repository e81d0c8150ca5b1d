/*
 * Lays out, paints and hosts a collection's picture. The layout function turns covers and a size
 * into tiles, and the painter draws each tile from a picture callback, falling back to the
 * placeholder when that returns null. The widget supplies a callback backed by the cover cache: a
 * cover not yet decoded is requested during the draw, and its arrival queues another draw that
 * finds it. Theme and cover setting changes also only queue a draw, since both are read afresh
 * each time.
 */
#include "features/collections/presentation/collection_mosaic.hpp"

#include <cmath>

#include <gdk/gdk.h>
#include <sigc++/adaptors/track_obj.h>

#include "core/presentation/widgets/cover_art_image.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/providers/app_providers.hpp"
#include "core/theme/cairo_color.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"

namespace bramet {

std::vector<MosaicTile> collectionMosaicTiles(const std::vector<std::string>& covers, bool showCovers, double size) {
    if (!showCovers || covers.empty()) return {MosaicTile{std::nullopt, 0, 0, size}};
    if (covers.size() < 4) return {MosaicTile{covers.front(), 0, 0, size}};
    // With size 48, half is 24 and the tiles start at (0, 0), (24, 0), (0, 24) and (24, 24). A
    // fifth cover and later ones are not used.
    const double half = size / 2;
    return {MosaicTile{covers[0], 0, 0, half}, MosaicTile{covers[1], half, 0, half},
            MosaicTile{covers[2], 0, half, half}, MosaicTile{covers[3], half, half, half}};
}

void paintCollectionMosaic(cairo_t* cr, const CollectionMosaicInputs& inputs, bool showCovers, const ThemeData& theme,
                           const MosaicPicture& picture) {
    cairo_save(cr);
    roundedRectPath(cr, 0, 0, inputs.size, inputs.size, inputs.radius);
    cairo_clip(cr);
    for (const MosaicTile& tile : collectionMosaicTiles(inputs.covers, showCovers, inputs.size)) {
        cairo_save(cr);
        cairo_translate(cr, tile.x, tile.y);
        Glib::RefPtr<Gdk::Pixbuf> pixbuf;
        if (tile.cover && picture) pixbuf = picture(*tile.cover, tile.size);
        if (pixbuf) {
            cairo_rectangle(cr, 0, 0, tile.size, tile.size);
            // A picture that is not square is scaled beyond its tile, so without this clip it
            // would paint over the neighbouring tiles. The restore at the end of the loop body
            // lifts it again.
            cairo_clip(cr);
            // Cover fit: fill the tile, centred.
            const double scale = std::max(tile.size / pixbuf->get_width(), tile.size / pixbuf->get_height());
            // For a 100 x 50 picture in a 24 tile, scale is max(0.24, 0.48) = 0.48, the drawn size
            // is 48 x 24 and the shift is (-12, 0). The shift is in tile units, so it must come
            // before cairo_scale.
            cairo_translate(cr, (tile.size - pixbuf->get_width() * scale) / 2,
                            (tile.size - pixbuf->get_height() * scale) / 2);
            cairo_scale(cr, scale, scale);
            gdk_cairo_set_source_pixbuf(cr, pixbuf->gobj(), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_paint(cr);
        } else {
            // The clip gives the rounding: the placeholder's own corners stay square.
            CoverArtInputs placeholder{.size = tile.size, .seed = inputs.name, .placeholderIcon = "music_note",
                                       .cornerRadius = 0, .border = false};
            paintCoverPlaceholder(cr, placeholder, theme);
        }
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

CollectionMosaic::CollectionMosaic(CoverCache& cache, ThemeDataHolder& theme, AppSettingsNotifier& settings,
                                   CollectionMosaicInputs inputs)
    : _cache(cache), _theme(theme), _settings(settings), _inputs(std::move(inputs)) {
    const int side = static_cast<int>(std::ceil(_inputs.size));
    set_size_request(side, side);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    // track_obj ties the slot to this widget, so it is disconnected when the widget is destroyed.
    _theme.signalChanged().connect(sigc::track_obj([this](const auto&) { queue_draw(); }, *this));
    _settings.showCovers().signalChanged().connect(sigc::track_obj([this](const auto&) { queue_draw(); }, *this));
}

// Pending cache callbacks share this flag and test it before they touch the widget.
CollectionMosaic::~CollectionMosaic() { *_alive = false; }

void CollectionMosaic::setInputs(CollectionMosaicInputs inputs) {
    // The comparison needs the old size, so it must run before the move below replaces _inputs.
    if (inputs.size != _inputs.size) {
        const int side = static_cast<int>(std::ceil(inputs.size));
        set_size_request(side, side);
    }
    _inputs = std::move(inputs);
    queue_draw();
}

bool CollectionMosaic::showCovers() const { return _settings.showCovers().get(); }

bool CollectionMosaic::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    const auto theme = _theme.get();
    if (!theme) return true;
    const int scale = get_scale_factor() > 0 ? get_scale_factor() : 1;
    auto picture = [this, scale](const std::string& path, double size) -> Glib::RefPtr<Gdk::Pixbuf> {
        const CoverImageRequest request = coverImageProvider(path, scale, size);
        // A cover that failed is not requested again on every redraw; its tile keeps the
        // placeholder.
        if (_cache.failed(request)) return {};
        if (auto pixbuf = _cache.peek(request)) return pixbuf;
        // The decode may finish after the widget is gone, so the callback holds its own reference
        // to the flag. A null result queues no draw, as the placeholder is already showing.
        _cache.request(request, [this, alive = _alive](const Glib::RefPtr<Gdk::Pixbuf>& decoded) {
            if (*alive && decoded) queue_draw();
        });
        return {};
    };
    paintCollectionMosaic(context->cobj(), _inputs, showCovers(), *theme, picture);
    return true;
}

CollectionMosaic* buildCollectionMosaic(ProviderScope& scope, CollectionMosaicInputs inputs) {
    return Gtk::make_managed<CollectionMosaic>(scope.get(coverCacheProvider), scope.get(themeDataProvider),
                                               scope.get(appSettingsProvider), std::move(inputs));
}

}  // namespace bramet
