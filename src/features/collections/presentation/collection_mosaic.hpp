#pragma once

// CollectionMosaic: a collection's square picture. Four covers or more make
// a 2 x 2 grid of the first four; fewer show the first cover alone, or the
// placeholder generated from the collection's name when there is none or
// covers are switched off. The whole square is clipped to its radius.
// Main thread only (the painter: any thread with its own context).

#include <cairo.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include "core/providers/provider_scope.hpp"
#include "core/theme/theme_controller.hpp"

namespace bramet {

class CoverCache;
class AppSettingsNotifier;

struct CollectionMosaicInputs {
    std::vector<std::string> covers;  // cover paths, in the collection's order
    std::string name;                 // display name: the placeholder's seed
    double size = 48;
    double radius = 12;
};

// One picture of the mosaic: a cover (none: the placeholder) at a square.
struct MosaicTile {
    std::optional<std::string> cover;
    double x = 0;
    double y = 0;
    double size = 0;
    bool operator==(const MosaicTile&) const = default;
};

std::vector<MosaicTile> collectionMosaicTiles(const std::vector<std::string>& covers, bool showCovers, double size);

// The decoded cover of a path at a shown size, or null while it is not ready
// (the tile shows the placeholder meanwhile).
using MosaicPicture = std::function<Glib::RefPtr<Gdk::Pixbuf>(const std::string& path, double size)>;

void paintCollectionMosaic(cairo_t* cr, const CollectionMosaicInputs& inputs, bool showCovers, const ThemeData& theme,
                           const MosaicPicture& picture);

class CollectionMosaic : public Gtk::DrawingArea {
public:
    CollectionMosaic(CoverCache& cache, ThemeDataHolder& theme, AppSettingsNotifier& settings,
                     CollectionMosaicInputs inputs);
    ~CollectionMosaic() override;

    void setInputs(CollectionMosaicInputs inputs);
    const CollectionMosaicInputs& inputs() const { return _inputs; }
    bool showCovers() const;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    CoverCache& _cache;
    ThemeDataHolder& _theme;
    AppSettingsNotifier& _settings;
    CollectionMosaicInputs _inputs;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// A managed mosaic over the scope's cover cache, theme and cover setting.
CollectionMosaic* buildCollectionMosaic(ProviderScope& scope, CollectionMosaicInputs inputs);

}  // namespace bramet
