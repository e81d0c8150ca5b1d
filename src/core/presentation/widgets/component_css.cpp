/*
 * Turns three CSS strings into style providers and attaches them to a widget's screen at three
 * priorities. With GTK's APPLICATION at 600, the shared components sit at 599, stock pieces inside
 * sheets at 598 and stock pieces anywhere on the screen at 580. GTK lets the higher provider win
 * property by property and looks a named colour up through all of them, so the two lower strings
 * can use colours that the first one defines. The first string is therefore loaded first, and
 * nothing is installed if it fails; the other two can fail on their own.
 */
#include "core/presentation/widgets/component_css.hpp"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/widget.h>


#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/tooltip_placement.hpp"

namespace bramet {

namespace {

// In these fallback colours mix(a, b, f) takes 1 - f of a and f of b: primary_container is a
// quarter selection colour and three quarters base, so channels of 100 and 200 give 175. A shade()
// factor below 1 darkens. A higher provider that defines the same name changes the colour in the
// rules of all three strings. Tile corners depend on the tile's place: 24px at the outer ends of a
// group and 8px between neighbours, so a run of first, middle and last reads as one block, while
// single has 24px all round.
constexpr const char* kComponentCssCss = R"css(
@define-color primary @theme_selected_bg_color;
@define-color on_primary @theme_selected_fg_color;
@define-color primary_container mix(@theme_selected_bg_color, @theme_base_color, 0.75);
@define-color on_primary_container @theme_text_color;
@define-color inverse_primary mix(@theme_selected_bg_color, #ffffff, 0.5);
@define-color secondary_container mix(@theme_selected_bg_color, @theme_base_color, 0.85);
@define-color on_secondary_container @theme_text_color;
@define-color error @error_color;
@define-color on_error @theme_selected_fg_color;
@define-color surface @theme_base_color;
@define-color on_surface @theme_text_color;
@define-color surface_container_lowest @theme_base_color;
@define-color surface_container_low mix(@theme_base_color, @theme_bg_color, 0.5);
@define-color surface_container @theme_bg_color;
@define-color surface_container_high shade(@theme_bg_color, 0.97);
@define-color surface_container_highest shade(@theme_bg_color, 0.94);
@define-color on_surface_variant mix(@theme_text_color, @theme_base_color, 0.3);
@define-color inverse_surface @theme_fg_color;
@define-color on_inverse_surface @theme_base_color;
@define-color outline @borders;
@define-color outline_variant @unfocused_borders;
@define-color shadow #000000;
@define-color scrim #000000;

.bramet-sheet-scrim { background-color: alpha(@scrim, 0.32); }
.bramet-sheet {
  background-color: @surface_container_low;
  color: @on_surface;
  border-radius: 28px 28px 0 0;
  box-shadow: 0 -1px 6px alpha(@shadow, 0.18);
}
.bramet-sheet-handle { background-color: alpha(@on_surface_variant, 0.4); border-radius: 2px; min-height: 4px; min-width: 32px; }
.bramet-sheet-title { font-weight: bold; font-size: 1.25em; }
.bramet-sheet-subtitle { color: @on_surface_variant; }
.bramet-secondary-text { color: @on_surface_variant; }

.bramet-island {
  background-color: @surface_container;
  border-radius: 999px;
  box-shadow: 0 1px 3px alpha(@shadow, 0.25);
}
.bramet-island button { border-radius: 999px; }
.bramet-reorderable-row:focus { box-shadow: inset 0 0 0 2px alpha(@primary, 0.8); }
.bramet-reorderable-row.dragging { background-color: @surface_container_high; box-shadow: 0 2px 8px alpha(@shadow, 0.3); }
.bramet-drag-handle { color: @on_surface_variant; }
.bramet-hint-bubble {
  background-color: alpha(@inverse_surface, 0.95);
  color: @on_inverse_surface;
  border-radius: 12px;
  padding: 8px 12px;
}
.bramet-hint-bubble image, .bramet-hint-bubble label { color: @on_inverse_surface; }

.bramet-action-card {
  background-color: @surface_container_high;
  border-radius: 16px;
  padding: 12px 16px;
  min-height: 48px;
  transition: opacity 200ms;
}
.bramet-action-card:hover { background-color: shade(@surface_container_high, 0.97); }
.bramet-action-card .bramet-card-disc { border-radius: 999px; min-width: 44px; min-height: 44px; }
.bramet-action-card:disabled { opacity: 0.38; }

.bramet-snack-bar-host { margin: 12px; }
.snack-bar {
  background-color: @inverse_surface;
  color: @on_inverse_surface;
  border-radius: 8px;
  padding: 6px 8px 6px 16px;
  box-shadow: 0 2px 6px alpha(@shadow, 0.3);
}
.snack-bar .snack-bar-action { color: @inverse_primary; font-weight: bold; }
.snack-bar .snack-bar-detail { opacity: 0.72; font-size: 0.9em; }
.snack-bar .snack-bar-secondary { color: @inverse_primary; }
.snack-bar button { background: none; border: none; box-shadow: none; }

.bramet-field {
  background-color: @surface_container_highest;
  border-radius: 12px;
  border: 1.5px solid transparent;
  padding: 8px 12px;
}
.bramet-field:focus, .bramet-field.focused { border-color: @primary; }
.bramet-field textview, .bramet-field textview text { background-color: transparent; }
.bramet-field-label { color: @on_surface_variant; }
.bramet-field-error { color: @error; }
.bramet-search-field {
  background-color: @surface_container_high;
  border-radius: 999px;
  border: 1.5px solid transparent;
  box-shadow: 0 1px 3px alpha(@shadow, 0.2);
  padding: 0 6px 0 12px;
  transition: border-color 200ms;
}
.bramet-search-field.focused { border-color: @primary; }
.bramet-search-field entry { background: none; border: none; box-shadow: none; }

.bramet-section-label { color: @on_surface_variant; font-weight: bold; letter-spacing: 1px; font-size: 0.85em; }
.bramet-tile {
  background-color: @surface_container_low;
  padding: 12px 16px;
  transition: border-radius 200ms;
}
.bramet-tile.first { border-radius: 24px 24px 8px 8px; }
.bramet-tile.middle { border-radius: 8px; }
.bramet-tile.last { border-radius: 8px 8px 24px 24px; }
.bramet-tile.single { border-radius: 24px; }
.bramet-tile-title { font-weight: bold; }
.bramet-tile-subtitle, .bramet-chevron { color: @on_surface_variant; }
.bramet-chevron { opacity: 0.6; }

.bramet-option-row { border-radius: 16px; padding: 12px 16px; background-color: @surface_container_low; }
.bramet-option-row.current { background-color: @primary_container; color: @on_primary_container; }
.bramet-option-row.current label, .bramet-option-row.current image { color: @on_primary_container; }
.bramet-option-group-title { color: @primary; font-weight: bold; }
.bramet-badge-pill { border: 1px solid @outline; border-radius: 999px; padding: 0 8px; font-size: 0.8em; }

.bramet-menu-card { background-color: @surface_container; border-radius: 12px; border: 1px solid alpha(@outline_variant, 0.6); }
.bramet-menu-popover { padding: 0; background: none; border: none; box-shadow: none; }
.bramet-menu-card { padding: 4px 0; box-shadow: 0 2px 6px alpha(@shadow, 0.25); margin: 4px; }
.bramet-menu-item { border-radius: 0; padding: 0 16px; }
.bramet-menu-item:hover, .bramet-menu-item:focus { background-color: alpha(@on_surface, 0.08); }
.bramet-menu-item.selected { background-color: @secondary_container; }
.bramet-menu-item.selected label { color: @on_secondary_container; }
.bramet-menu-item.destructive label, .bramet-menu-item.destructive image { color: @error; }
.bramet-dropdown {
  background-image: none;
  background-color: @surface_container_highest;
  border-radius: 12px;
  border: none;
  box-shadow: none;
  padding: 10px 12px;
  min-height: 28px;
}
.bramet-picker-title { font-weight: bold; font-size: 1.35em; }
.bramet-picker-empty { font-size: 1.1em; color: @on_surface_variant; }
.bramet-filter-chip {
  background-image: none;
  background-color: transparent;
  border: 1px solid @outline_variant;
  border-radius: 8px;
  box-shadow: none;
  padding: 2px 12px;
}
.bramet-filter-chip:checked { background-color: @secondary_container; color: @on_secondary_container; border-color: @secondary_container; }
.bramet-dropdown:checked { background-color: @surface_container_highest; color: @on_surface; }
)css";

// GTK's own pieces (buttons, toggles, switches, combo boxes, check marks and
// the focus ring) inside a sheet, in the app's colours and shapes instead of
// the desktop theme's bevels and dotted boxes. A provider of its own, below
// the component and screen rules: any rule that styles a piece by its class
// wins over these, whatever the selectors' weights.
constexpr const char* kStockPiecesCss = R"css(
.bramet-sheet *:focus {
  outline-style: solid;
  outline-width: 2px;
  outline-offset: -2px;
  outline-color: @primary;
  -gtk-outline-radius: 8px;
}
.bramet-sheet button:focus, .bramet-sheet switch:focus { -gtk-outline-radius: 999px; }

.bramet-sheet button {
  background-image: none;
  background-color: @surface_container_highest;
  color: @on_surface;
  border-style: none;
  border-radius: 999px;
  box-shadow: none;
  text-shadow: none;
  -gtk-icon-shadow: none;
}
.bramet-sheet button:hover { background-color: mix(@surface_container_highest, @on_surface, 0.08); }
.bramet-sheet button:active { background-color: mix(@surface_container_highest, @on_surface, 0.14); }
.bramet-sheet button:checked { background-color: @secondary_container; color: @on_secondary_container; }
.bramet-sheet button:disabled { background-color: alpha(@on_surface, 0.08); color: alpha(@on_surface, 0.38); }
.bramet-sheet button.suggested-action { background-color: @primary; color: @on_primary; }
.bramet-sheet button.suggested-action:hover { background-color: mix(@primary, @on_primary, 0.08); }
.bramet-sheet button.suggested-action:active { background-color: mix(@primary, @on_primary, 0.14); }
.bramet-sheet button.destructive-action { background-color: @error; color: @on_error; }
.bramet-sheet button.destructive-action:hover { background-color: mix(@error, @on_error, 0.08); }
.bramet-sheet button.suggested-action:disabled, .bramet-sheet button.destructive-action:disabled {
  background-color: alpha(@on_surface, 0.12);
  color: alpha(@on_surface, 0.38);
}
.bramet-sheet button.flat { background-color: transparent; }
.bramet-sheet button.flat:hover { background-color: alpha(@on_surface, 0.08); }
.bramet-sheet button.flat:active { background-color: alpha(@on_surface, 0.14); }
.bramet-sheet button.flat:disabled { background-color: transparent; }

.bramet-sheet .linked:not(.vertical) > button {
  background-color: transparent;
  border: 1px solid @outline_variant;
  border-radius: 0;
}
.bramet-sheet .linked:not(.vertical) > button:hover { background-color: alpha(@on_surface, 0.08); }
.bramet-sheet .linked:not(.vertical) > button:checked {
  background-color: @secondary_container;
  color: @on_secondary_container;
}
.bramet-sheet .linked:not(.vertical) > button:not(:first-child) { border-left-width: 0; }
.bramet-sheet .linked:not(.vertical) > button:first-child { border-radius: 999px 0 0 999px; }
.bramet-sheet .linked:not(.vertical) > button:last-child { border-radius: 0 999px 999px 0; }
.bramet-sheet .linked:not(.vertical) > button:only-child { border-radius: 999px; }

.bramet-sheet combobox button { border-radius: 12px; padding: 8px 12px; }

.bramet-sheet switch {
  background-image: none;
  background-color: @surface_container_highest;
  border: 2px solid @outline;
  border-radius: 999px;
  box-shadow: none;
  color: transparent;
}
.bramet-sheet switch:checked { background-color: @primary; border-color: @primary; }
.bramet-sheet switch:disabled { opacity: 0.38; }
.bramet-sheet switch slider {
  background-image: none;
  background-color: @outline;
  border: 4px solid transparent;
  background-clip: content-box;
  border-radius: 999px;
  box-shadow: none;
  -gtk-outline-radius: 999px;
}
.bramet-sheet switch:checked slider { background-color: @on_primary; border-width: 2px; }

.bramet-sheet check, .bramet-sheet radio {
  background-image: none;
  background-color: transparent;
  border: 2px solid @on_surface_variant;
  box-shadow: none;
  -gtk-icon-shadow: none;
}
.bramet-sheet check { border-radius: 4px; }
.bramet-sheet check:checked, .bramet-sheet radio:checked,
.bramet-sheet check:indeterminate, .bramet-sheet radio:indeterminate {
  background-color: @primary;
  border-color: @primary;
  color: @on_primary;
}
)css";

// GTK's own buttons on the app's screens, outside the sheets: no bevel, no
// gradient and no shadow. An icon button is a round flat button tinted on
// hover; a labelled one is a tonal pill; the focused one wears a solid ring.
// Switches, sliders and progress bars take the palette's primary colour, and
// whatever has the focus wears a solid ring, not the desktop's dotted box.
// These rules never change: a palette change only gives the named colours
// new values, so it costs no more than it did.
// Below every other provider of the app (some widgets carry their own at
// APPLICATION - 10): the sheets' rules and every rule that styles a button
// by its class win over these; the desktop theme's do not.
constexpr const char* kScreenButtonsCss = R"css(
button {
  background-image: none;
  background-color: transparent;
  color: @on_surface;
  border-color: transparent;
  border-radius: 12px;
  box-shadow: none;
  text-shadow: none;
  -gtk-icon-shadow: none;
}
button:focus {
  outline-style: solid;
  outline-width: 2px;
  outline-offset: -2px;
  outline-color: @primary;
  -gtk-outline-radius: 12px;
}
button:hover { background-color: alpha(@on_surface, 0.08); }
button:active, button:checked { background-color: alpha(@on_surface, 0.14); }
button:disabled { background-color: transparent; color: alpha(@on_surface, 0.38); }
button.image-button, button.text-button { border-radius: 999px; }
button.image-button:focus, button.text-button:focus { -gtk-outline-radius: 999px; }
button.text-button { background-color: @surface_container_highest; }
button.text-button:hover { background-color: mix(@surface_container_highest, @on_surface, 0.08); }
button.text-button:active { background-color: mix(@surface_container_highest, @on_surface, 0.14); }
button.text-button:checked { background-color: @secondary_container; color: @on_secondary_container; }
button.text-button:disabled { background-color: alpha(@on_surface, 0.08); }
button.suggested-action { background-color: @primary; color: @on_primary; }
button.suggested-action:hover { background-color: mix(@primary, @on_primary, 0.08); }
button.suggested-action:active { background-color: mix(@primary, @on_primary, 0.14); }
button.destructive-action { background-color: @error; color: @on_error; }
button.destructive-action:hover { background-color: mix(@error, @on_error, 0.08); }
button.suggested-action:disabled, button.destructive-action:disabled {
  background-color: alpha(@on_surface, 0.12);
  color: alpha(@on_surface, 0.38);
}
button.flat, button.text-button.flat { background-color: transparent; }
button.flat:hover { background-color: alpha(@on_surface, 0.08); }
combobox button { background-color: @surface_container_highest; border-radius: 12px; }

switch:checked { background-image: none; background-color: @primary; border-color: @primary; }
scale highlight { background-image: none; background-color: @primary; border-color: @primary; }
progressbar progress { background-image: none; background-color: @primary; border-color: @primary; }
progressbar trough { background-image: none; background-color: @surface_container_highest; border-color: transparent; }
*:focus {
  outline-style: solid;
  outline-width: 2px;
  outline-offset: -2px;
  outline-color: @primary;
}
)css";

// Parses one string into the provider and tells whether it is fit to install. gtkmm raises a parse
// failure as a Glib::Error, which ends here as a log entry and false, so a mistake in a style
// string costs its styling and does not reach the caller as an exception. The text in what opens
// the log message and tells the three strings apart.
bool loadInto(const Glib::RefPtr<Gtk::CssProvider>& provider, const char* css, const char* what) {
    try {
        provider->load_from_data(css);
        return true;
    } catch (const Glib::Error& e) {
        AppLogger::error(std::string(what) + " did not load: " + std::string(e.what()), "UI");
        return false;
    }
}

}  // namespace

// The widget serves only to reach its screen; nothing is attached to the widget itself. One that
// is not yet in a window gives GTK's default screen, so the call can come before the widget is
// placed. Repeated calls are expected: on a screen already marked they stop early, but
// keepTooltipsOffTheirWidgets() comes before that check and runs each time, so it has to bear
// being called again.
void installComponentCss(Gtk::Widget& anyWidget) {
    // Every shared component's tooltip keeps off the button it explains.
    keepTooltipsOffTheirWidgets();
    // Once per screen: the mark lives on the screen itself.
    auto screen = anyWidget.get_screen();
    // A null screen has nothing to attach to and gets no mark, so a later call can still install.
    // Without the mark each call would add further copies of the same providers to the screen, and
    // GTK would have to go through them all to work out a style.
    if (!screen || g_object_get_data(G_OBJECT(screen->gobj()), "bramet-component-css")) return;
    // Set before anything is loaded, so each screen gets one attempt whatever its result: a string
    // that fails is logged once, not again for every later component. The value 1 only has to
    // differ from null, which g_object_get_data() returns for an absent key, and the key must be
    // spelled as in the test above.
    g_object_set_data(G_OBJECT(screen->gobj()), "bramet-component-css", GINT_TO_POINTER(1));
    // Three providers and not one, because selector weight counts only inside a provider. In a
    // single string .bramet-sheet button, a class and an element, would outweigh .bramet-dropdown,
    // a class alone, and its 999px radius would replace the dropdown's 12px.
    auto provider = Gtk::CssProvider::create();
    // A failure here skips the other two strings as well: they use names such as @primary and
    // @surface_container_highest but define none, so without these fallbacks their colours would
    // hang on a theme provider being there.
    if (!loadInto(provider, kComponentCssCss, "Component styles")) return;
    // Just under the theme's provider (APPLICATION): its colours and rules win.
    Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 1);
    // Each selector in this string starts with .bramet-sheet, so it reaches only pieces inside a
    // sheet. In a linked row every button but the first drops its left border, or two 1px borders
    // would meet as a 2px line. The :only-child rule stands last because a lone button also
    // matches :first-child and :last-child with equal weight, and the later rule wins. A switch
    // slider paints only its content box: its transparent border holds the disc 4px inside the
    // box, and 2px when checked, so the disc looks larger when on.
    auto stock = Gtk::CssProvider::create();
    // Not a condition for the last string: if this one fails, buttons in sheets fall back to the
    // screens' button rules below, not straight to the desktop theme.
    if (loadInto(stock, kStockPiecesCss, "Styles of stock pieces")) {
        // One below the component rules, so a button with .bramet-dropdown keeps its 12px radius
        // in a sheet. Properties that a component rule leaves out still come from here. That is
        // why .bramet-dropdown:checked names a text colour: without it the :checked rule of this
        // provider would set on_secondary_container on the dropdown's own background.
        Gtk::StyleContext::add_provider_for_screen(screen, stock, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 2);
    }
    // The selectors in this string are bare, such as button or switch:checked, so they also reach
    // into sheets wherever the higher providers leave a property unset. Background images are
    // cleared because GTK paints them over the background colour, and a desktop theme's gradient
    // would hide it. Order matters between rules of equal weight: suggested-action follows
    // text-button, so a labelled suggested button is filled with primary, not the tonal colour,
    // and still keeps the 999px radius of text-button.
    auto buttons = Gtk::CssProvider::create();
    if (loadInto(buttons, kScreenButtonsCss, "Styles of the screens' buttons")) {
        // At 580 this stays above the desktop theme (200) and the settings (400), and below
        // widgets that bring a provider at 590. A plain button thus has a 12px radius on a screen,
        // and 999px inside a sheet, where the rule at 598 wins.
        Gtk::StyleContext::add_provider_for_screen(screen, buttons, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 20);
    }
}

}  // namespace bramet
