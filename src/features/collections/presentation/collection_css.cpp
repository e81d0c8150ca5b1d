/*
 * Holds the style rules for the collection widgets and installs them under one name through the
 * shared screen CSS helper. A rule takes effect only on widgets that carry its class, so a class
 * renamed here must be renamed where widgets add it.
 */
#include "features/collections/presentation/collection_css.hpp"

#include "core/presentation/widgets/screen_css.hpp"

namespace bramet {

namespace {

// Background images are switched off because GTK paints them over the background colour, which
// would hide the colours set here. The 999px radius is larger than any pill needs and is scaled
// down to round ends. Order matters for the cards: the hover and current rules weigh the same, so
// the later one wins and a current card keeps its tint under the pointer. Its border is also 2px
// instead of 1px, so its content sits one pixel further in.
constexpr const char* kCollectionCssCss = R"css(
.bramet-collection-pill {
  background-image: none; background-color: transparent; color: @on_surface; box-shadow: none;
  border: 1px solid @outline_variant; border-radius: 999px; padding: 0 12px 0 16px; min-height: 40px;
}
.bramet-collection-pill label { font-weight: bold; }
.bramet-collection-pill:hover { background-color: alpha(@on_surface, 0.06); }
.bramet-collection-card {
  background-image: none; background-color: @surface_container_high; color: @on_surface; box-shadow: none;
  border: 1px solid @outline_variant; border-radius: 24px; padding: 12px;
}
.bramet-collection-card:hover { background-color: mix(@surface_container_high, @on_surface, 0.06); }
.bramet-collection-card.current { background-color: alpha(@primary_container, 0.5); border: 2px solid @primary; }
.bramet-collection-card .name { font-weight: bold; }
.bramet-collection-card .count, .bramet-collection-row .count { color: @on_surface_variant; }
.bramet-collection-row {
  background-image: none; background-color: transparent; color: @on_surface; box-shadow: none; border: none;
  border-radius: 12px; padding: 6px 8px;
}
.bramet-collection-row:hover { background-color: alpha(@on_surface, 0.06); }
.bramet-collection-row .name { font-weight: bold; }
.bramet-collection-row.new { color: @primary; }
.bramet-collection-new-tile { border: 1.5px solid @primary; border-radius: 12px; color: @primary; }
.bramet-editor-collection-pill {
  background-image: none; background-color: @secondary_container; color: @on_secondary_container;
  box-shadow: none; border: none; border-radius: 999px; padding: 4px 12px 4px 8px; min-height: 32px;
}
.bramet-editor-collection-pill label { font-weight: bold; }
.bramet-collection-error { color: @error; }
.bramet-editor-collection-pill:disabled { opacity: 0.6; }
)css";

}  // namespace

// The name identifies this sheet to the helper, so it should differ from the names other style
// sheets use.
void installCollectionCss(Gtk::Widget& anyWidget) { installScreenCss(anyWidget, "bramet-collections", kCollectionCssCss); }

}  // namespace bramet
