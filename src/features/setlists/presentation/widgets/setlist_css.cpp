/*
 * Supplies the shared look of the setlist and folder screens: one style sheet, and a factory for
 * icon buttons that relies on it. A screen hands one of its widgets to installSetlistCss(), and
 * its widgets then take their looks by adding the sheet's classes. The link between the two is by
 * class name only, so a renamed or misspelt class compiles and simply leaves the widget with the
 * theme's default look. setlistIconButton() adds its class but does not install the sheet, so a
 * screen that uses it needs the install call too.
 */
#include "features/setlists/presentation/widgets/setlist_css.hpp"

#include <gtkmm/button.h>

#include "core/presentation/widgets/screen_css.hpp"
#include "core/theme/app_icon.hpp"

namespace bramet {

namespace {

// Colours with @ are named colours that must be defined outside this sheet, which lets the rules
// follow the theme. Many rules clear background-image because GTK themes may paint a button's
// image over its background-color. Between selectors of equal weight the later one wins, so order
// matters: .setlist-row.selected stands after :hover and :focus to keep its colour under the
// pointer, and .setlist-item-song.live after .selected. min-height excludes padding:
// .setlist-filled is at least 28 + 2 * 6 = 40 high. The raw string ends only at its css delimiter,
// so parentheses and quotes need no escapes.
constexpr const char* kSetlistCssCss = R"css(
.setlist-filled {
  background-image: none; background-color: @primary; color: @on_primary; border: none;
  border-radius: 999px; padding: 6px 20px; min-height: 28px; box-shadow: none; font-weight: bold;
}
.setlist-filled:disabled { background-color: alpha(@on_surface, 0.12); color: alpha(@on_surface, 0.38); }
.setlist-filled label { color: inherit; }
.setlist-filled.destructive { background-color: @error; color: @on_error; }
.setlist-tonal {
  background-image: none; background-color: @primary_container; color: @on_primary_container; border: none;
  border-radius: 999px; padding: 6px 16px; min-height: 36px; box-shadow: none; font-weight: 600;
}
.setlist-tonal:disabled { opacity: 0.5; }
.setlist-tonal label { color: inherit; }
.setlist-text {
  background-image: none; background-color: transparent; color: @primary; border: none; box-shadow: none;
  border-radius: 999px; padding: 6px 12px; min-height: 28px;
}
.setlist-text:disabled { color: alpha(@on_surface, 0.38); }
.setlist-text:hover { background-color: alpha(@primary, 0.08); }
.setlist-icon {
  background-image: none; background-color: transparent; box-shadow: none; border: none; border-radius: 999px;
  min-width: 36px; min-height: 36px; padding: 0; color: @on_surface_variant;
}
.setlist-icon:hover { background-color: alpha(@on_surface, 0.08); }
.setlist-icon.error { color: @error; }
.setlist-chip-toggle {
  background-image: none; box-shadow: none; border: 1px solid @outline_variant; border-radius: 8px;
  padding: 4px 12px; background-color: transparent; color: @on_surface;
}
.setlist-chip-toggle:checked { background-color: @secondary_container; color: @on_secondary_container; border-color: transparent; }
.setlist-chip-toggle label { color: inherit; }
.setlist-stepper-label { font-weight: 600; }
.setlist-stepper-value { font-weight: bold; }
.setlist-stepper button {
  background-image: none; background-color: @surface_container_high; color: @on_surface; box-shadow: none;
  border: none; border-radius: 999px; min-width: 40px; min-height: 40px; padding: 0;
}
.setlist-stepper button:disabled { opacity: 0.38; }
.setlist-set-header .number { font-weight: bold; color: @primary; letter-spacing: 0.5px; }
.setlist-set-header .length { color: @on_surface_variant; }
.setlist-set-header .rule { background-color: alpha(@primary, 0.25); min-height: 1px; }
.setlist-row {
  background-image: none; background-color: transparent; color: @on_surface; box-shadow: none; border: none;
  border-radius: 16px; padding: 8px 12px;
}
.setlist-row:hover { background-color: alpha(@on_surface, 0.06); }
.setlist-row:focus { background-color: alpha(@on_surface, 0.10); }
.setlist-row.selected { background-color: alpha(@primary_container, 0.6); }
.setlist-row .name { font-weight: 600; }
.setlist-row .summary { color: @on_surface_variant; }
.setlist-row-check { background-color: alpha(@primary, 0.5); border-radius: 16px; color: @on_primary; }
.setlist-chip {
  border-radius: 8px; padding: 1px 8px; background-color: @secondary_container; color: @on_secondary_container;
  font-size: 0.85em;
}
.setlist-chip.archived { background-color: @tertiary_container; color: @on_tertiary_container; }
.setlist-menu-button {
  background-image: none; background-color: transparent; box-shadow: none; border: none; border-radius: 999px;
  min-width: 40px; min-height: 40px; padding: 0; color: @on_surface_variant;
}
.setlist-menu-button:hover { background-color: alpha(@on_surface, 0.08); }
.setlist-item-song { background-color: @surface_container; padding: 8px 8px 8px 16px; min-height: 56px; }
.setlist-item-song.selected { background-color: mix(@surface_container, @primary_container, 0.3); }
.setlist-item-song.live { background-color: @primary_container; }
.setlist-item-song .title { font-weight: bold; color: @on_surface; }
.setlist-item-song .details { color: @on_surface_variant; }
.setlist-item-song.missing .title { font-style: italic; color: @error; }
.setlist-item-song.missing .warning-icon { color: @error; }
.setlist-item-divider { background-color: alpha(@outline_variant, 0.5); min-height: 1px; }
.setlist-item-card {
  margin: 4px 12px; padding: 2px 4px 2px 16px; border-radius: 16px; min-height: 40px;
  border: 1px solid alpha(@outline_variant, 0.6); background-color: alpha(@surface_container_highest, 0.5);
  color: @on_surface_variant;
}
.setlist-item-card.selected { border-color: @primary; background-color: alpha(@primary_container, 0.3); }
.setlist-item-card .title { font-style: italic; }
.setlist-item-card .length { font-style: italic; font-size: 0.85em; }
.setlist-detail-card { background-color: @surface_container; border-radius: 24px 24px 0 0; }
.setlist-detail-header .title { font-weight: bold; font-size: 1.5em; }
.setlist-detail-header .description { color: @on_surface; }
.setlist-detail-header .summary { color: @on_surface_variant; }
.setlist-add-row { border-radius: 16px; padding: 8px 12px; }
.setlist-add-row:hover { background-color: alpha(@on_surface, 0.06); }
.setlist-add-row .icon-square { border-radius: 16px; min-width: 56px; min-height: 56px; }
.setlist-add-row.new-song .icon-square { background-color: @primary_container; color: @on_primary_container; }
.setlist-add-row.new-song .title { color: @primary; font-weight: bold; }
.setlist-add-row.pause .icon-square { background-color: @surface_container_highest; }
.setlist-add-row .title { font-weight: bold; }
.setlist-add-row .subtitle { color: @on_surface_variant; font-size: 0.9em; }
.setlist-missing-headline { font-weight: bold; font-size: 1.1em; }
.setlist-missing-card { border-radius: 16px; padding: 12px 16px; background-color: @primary_container; color: @on_primary_container; }
.setlists-placeholder .title { font-weight: bold; }
.setlists-placeholder .text { color: @on_surface_variant; }
.setlist-generate-toggle { border-radius: 16px; padding: 10px 12px; background-color: @surface_container_high; }
.setlist-generate-toggle.on { background-color: alpha(@primary_container, 0.7); }
.setlist-info-box { border-radius: 12px; padding: 10px 12px; background-color: @surface_container_high; }
.setlist-info-box.warning { background-color: alpha(@error_container, 0.7); color: @on_error_container; }
.setlist-date-chip {
  background-image: none; box-shadow: none; border: 1px solid @outline_variant; border-radius: 999px;
  padding: 2px 12px; background-color: transparent; color: @on_surface;
}
.folder-icon-selector {
  background-image: none; background-color: @surface_container_high; color: @primary; box-shadow: none;
  border: 1px solid @outline_variant; border-radius: 12px; min-width: 48px; min-height: 48px; padding: 0;
}
.folder-icon-selector label { color: @primary; }
.folder-icon-cell {
  background-image: none; background-color: transparent; color: @on_surface; box-shadow: none;
  border: 1px solid @outline_variant; border-radius: 12px; padding: 0;
}
.folder-icon-cell:hover, .folder-icon-cell:focus { background-color: alpha(@on_surface, 0.08); }
.folder-icon-cell.selected { background-color: @primary_container; border: 2px solid @primary; }
.folder-icon-cell.selected label { color: @on_primary_container; }
.folder-save-island .folder-save:disabled { color: alpha(@on_surface, 0.38); }
.folder-save-island .folder-save:not(:disabled) { background-color: @primary; color: @on_primary; }
.folder-edit-label { font-weight: 600; color: @on_surface_variant; }
.folder-member-row { padding: 8px 0; }
.folder-member-row .name { font-weight: bold; }
.folder-member-row .summary { color: @on_surface_variant; }
.folder-manage-row { border-radius: 12px; padding: 8px 12px; }
.folder-manage-row.selected { background-color: alpha(@primary_container, 0.3); }
.folder-manage-row .name { font-weight: 600; }
.folder-manage-row .summary { color: @on_surface_variant; }
.folder-tile { border-radius: 8px; background-color: alpha(@primary_container, 0.2); color: @primary; }
.folder-tile label { color: @primary; }
.folder-tile-check { border-radius: 8px; background-color: alpha(@primary, 0.5); }
.folder-tile-check label { color: @on_primary; }
)css";

}  // namespace

// The sheet is a constant that lives as long as the program, so the pointer passed on stays valid
// however late it is read. The widget is only handed through to the shared installer; nothing here
// keeps it.
void installSetlistCss(Gtk::Widget& anyWidget) { installScreenCss(anyWidget, "bramet-setlists", kSetlistCssCss); }

// Returned unshown and without a parent: the caller has to pack it, since a managed widget is
// freed by its container, and to show it. The texts are set once, so a screen that can change its
// language must set tooltip and accessible name again, as StageNoteBanner::relabel() does for its
// own close button.
Gtk::Button* setlistIconButton(const std::string& name, const std::string& glyph, const std::string& tooltip,
                               std::function<void()> onClick) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    // This is the widget's name, which CSS can match as #name; it is not a text the user sees.
    button->set_name(name);
    button->add(*Gtk::make_managed<AppIcon>(glyph, 22));
    // The class strips the button's frame and padding and gives it at least 36 x 36. A caller can
    // add the class "error" as well to get the error colour.
    button->get_style_context()->add_class("setlist-icon");
    button->set_tooltip_text(tooltip);
    // An icon gives a screen reader no words, so without this line the button would have no usable
    // name there.
    button->get_accessible()->set_name(tooltip);
    // The default callback is empty. Connecting it anyway would throw std::bad_function_call on
    // the first click, so such a button gets no handler and the caller may connect its own later.
    if (onClick) button->signal_clicked().connect(std::move(onClick));
    return button;
}

}  // namespace bramet
