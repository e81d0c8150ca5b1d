/*
 * Supplies the look and the common widgets of the song field sheets. A single style sheet is added
 * per screen and styles widgets by class name, while the builders here create managed buttons that
 * carry those classes and leave the signal handlers to the caller. Colours that depend on a value,
 * such as a selected key, cannot come from a fixed class, so paintWidget gives the widget a
 * provider of its own that outranks the shared rules. That provider is kept in the widget's object
 * data, where a later paint or clearPaint finds it.
 */
#include "features/songs/presentation/fields/field_sheet_parts.hpp"

#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/theme/theme_css.hpp"
#include "features/songs/presentation/fields/field_sheet_texts.hpp"

namespace bramet {

namespace {

// The names after @ are colours that this text uses but does not define, so they must come from
// another style sheet on the same screen. The class names are a contract with the code that builds
// the widgets: renaming one here without its add_class call silently drops the style.
constexpr const char* kFieldSheetPartsCss = R"css(
.bramet-chip {
  background-image: none; background-color: transparent; color: @on_surface;
  border: 1px solid @outline_variant; border-radius: 8px; padding: 4px 12px; min-height: 24px; box-shadow: none;
}
.bramet-chip:hover { background-color: alpha(@on_surface, 0.06); }
.bramet-chip.selected { background-color: @secondary_container; color: @on_secondary_container; border-color: @secondary_container; font-weight: bold; }
.bramet-chip image { color: inherit; }
.bramet-key-tile {
  background-image: none; background-color: @surface_container_low; color: @on_surface;
  border: 1px solid @outline_variant; border-radius: 12px; box-shadow: none; font-size: 1.1em;
}
.bramet-segments button {
  background-image: none; background-color: transparent; color: @on_surface; box-shadow: none;
  border: 1px solid @outline; border-radius: 0; padding: 6px 12px; min-height: 28px;
}
.bramet-segments button:first-child { border-radius: 999px 0 0 999px; }
.bramet-segments button:last-child { border-radius: 0 999px 999px 0; border-left-width: 0; }
.bramet-segments button:checked { background-color: @secondary_container; color: @on_secondary_container; font-weight: bold; }
/* The segments draw no indicator, yet the theme would load its bullet image for each as their style is made. */
.bramet-segments radio { -gtk-icon-source: none; }
.bramet-filled-button {
  background-image: none; background-color: @primary; color: @on_primary; border: none;
  border-radius: 999px; padding: 6px 20px; min-height: 28px; box-shadow: none; font-weight: bold;
}
.bramet-filled-button:disabled { background-color: alpha(@on_surface, 0.12); color: alpha(@on_surface, 0.38); }
.bramet-filled-button label { color: inherit; }
.bramet-tonal-button {
  background-image: none; background-color: @secondary_container; color: @on_secondary_container; border: none;
  border-radius: 999px; padding: 6px 20px; min-height: 36px; box-shadow: none;
}
.bramet-outlined-button {
  background-image: none; background-color: transparent; color: @primary; box-shadow: none;
  border: 1px solid @outline; border-radius: 999px; padding: 6px 20px; min-height: 28px;
}
.bramet-outlined-button:hover { background-color: alpha(@primary, 0.08); }
.bramet-outlined-button label { color: inherit; }
.bramet-error-button { background-color: alpha(@error, 0.14); color: @error; }
.bramet-text-button {
  background-image: none; background-color: transparent; color: @primary; border: none; box-shadow: none;
  border-radius: 999px; padding: 6px 12px; min-height: 28px;
}
.bramet-text-button:disabled { color: alpha(@on_surface, 0.38); }
.bramet-text-button:hover { background-color: alpha(@primary, 0.08); }
.bramet-digit-slot {
  background-color: @surface_container_highest; border-radius: 12px; border: 1.5px solid transparent;
  font-size: 1.8em; font-feature-settings: "tnum"; padding: 8px 4px; min-width: 80px;
}
.bramet-digit-slot:focus { border-color: @primary; }
.bramet-digit-slot.error { border-color: alpha(@error, 0.6); }
.bramet-digit-slot.error:focus { border-color: @error; }
.bramet-key-badge { padding: 2px 12px; }
.bramet-error-text { color: @error; }
.bramet-suggestion-card { background-color: @surface_container_high; border-radius: 16px; padding: 4px 0; }
.bramet-suggestion-row { background-image: none; background-color: transparent; border: none; box-shadow: none; border-radius: 0; padding: 6px 12px; }
.bramet-suggestion-row:hover, .bramet-suggestion-row.highlighted { background-color: alpha(@primary, 0.10); }
.bramet-suggestion-row:first-child { border-radius: 16px 16px 0 0; }
.bramet-suggestion-row:last-child { border-radius: 0 0 16px 16px; }
.bramet-suggestion-row:only-child { border-radius: 16px; }
)css";

}  // namespace

void installFieldSheetCss(Gtk::Widget& anyWidget) {
    auto screen = anyWidget.get_screen();
    // The mark sits on the screen object itself, so a second sheet on the same screen returns
    // here, and another screen still gets its own provider.
    if (!screen || g_object_get_data(G_OBJECT(screen->gobj()), "bramet-field-sheet-css")) return;
    g_object_set_data(G_OBJECT(screen->gobj()), "bramet-field-sheet-css", GINT_TO_POINTER(1));
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(kFieldSheetPartsCss);
    // Below the theme's own rules, as the shared components' CSS is.
    Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 1);
}

// Builds the row and hands out its buttons unconnected. The names are set as widget names, so
// different sheets can tell their buttons apart; names.remove is unused when withRemove is false,
// and out.remove then stays null.
FieldSheetActions buildFieldSheetActions(const AppLocalizations& l, bool withRemove,
                                         const FieldSheetActionNames& names) {
    FieldSheetActions out;
    out.row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    out.row->set_margin_top(8);
    out.row->set_margin_start(16);
    out.row->set_margin_end(16);
    out.row->set_margin_bottom(16);
    if (withRemove) {
        out.remove = Gtk::make_managed<Gtk::Button>(field_texts::remove(l));
        out.remove->set_name(names.remove);
        out.remove->set_image_from_icon_name("edit-clear-symbolic", Gtk::ICON_SIZE_BUTTON);
        // Without this, GTK may hide the image of a button that also has a label, depending on the
        // desktop's settings.
        out.remove->set_always_show_image(true);
        out.remove->get_style_context()->add_class("bramet-text-button");
        out.row->pack_start(*out.remove, Gtk::PACK_SHRINK);
    }
    out.apply = Gtk::make_managed<Gtk::Button>(field_texts::apply(l));
    out.apply->set_name(names.apply);
    out.apply->get_style_context()->add_class("bramet-filled-button");
    out.cancel = Gtk::make_managed<Gtk::Button>(field_texts::cancel(l));
    out.cancel->set_name(names.cancel);
    out.cancel->get_style_context()->add_class("bramet-text-button");
    // pack_end fills from the right edge inwards, so Apply, packed first, ends up rightmost with
    // Cancel to its left.
    out.row->pack_end(*out.apply, Gtk::PACK_SHRINK);
    out.row->pack_end(*out.cancel, Gtk::PACK_SHRINK);
    return out;
}

// The selected look is fixed when the chip is made; a caller that changes the choice later has to
// add or remove the "selected" class itself.
Gtk::Button* buildChoiceChip(const std::string& label, bool selected, const std::string& iconName) {
    auto* chip = Gtk::make_managed<Gtk::Button>(label);
    chip->get_style_context()->add_class("bramet-chip");
    if (selected) chip->get_style_context()->add_class("selected");
    if (!iconName.empty()) {
        chip->set_image_from_icon_name(iconName, Gtk::ICON_SIZE_BUTTON);
        chip->set_always_show_image(true);
    }
    return chip;
}

// Writes a small style sheet for this one widget. A provider added to a widget's own style context
// does not reach its children, so the "*" selector matches just the painted widget. Calling it
// again swaps the old paint for the new one.
void paintWidget(Gtk::Widget& widget, color::Argb background, color::Argb foreground, double borderAlpha,
                 int borderWidth, int radius) {
    // The border takes the red, green and blue of the foreground with its own alpha in the top
    // byte, and borderAlpha must lie between 0 and 1. For 0.15 the sum is 38.25 + 0.5, cut to 38
    // (0x26), so a foreground of 0xFF112233 gives a border of 0x26112233.
    const color::Argb border = (static_cast<color::Argb>(borderAlpha * 255.0 + 0.5) << 24) | (foreground & 0xFFFFFF);
    auto provider = Gtk::CssProvider::create();
    const std::string css = "* { background-image: none; background-color: " + ThemeCss::cssColor(background) +
                            "; color: " + ThemeCss::cssColor(foreground) + "; border: " + std::to_string(borderWidth) +
                            "px solid " + ThemeCss::cssColor(border) + "; border-radius: " + std::to_string(radius) +
                            "px; }";
    provider->load_from_data(css);
    // One provider per painted widget; a repaint replaces it.
    auto context = widget.get_style_context();
    if (auto* old = static_cast<Glib::RefPtr<Gtk::CssProvider>*>(widget.get_data("bramet-paint"))) {
        // The old provider has to leave the context before the stored reference is overwritten, or
        // providers would pile up with each repaint and could no longer be found to remove.
        context->remove_provider(*old);
        *old = provider;
    } else {
        // The widget's data owns this heap-allocated reference; the deleter runs when the data is
        // removed or the widget is finalized.
        widget.set_data("bramet-paint", new Glib::RefPtr<Gtk::CssProvider>(provider),
                        [](void* p) { delete static_cast<Glib::RefPtr<Gtk::CssProvider>*>(p); });
    }
    // This ranks above the shared sheet rules, which are added at one below the application
    // priority, so the paint wins over the class colours.
    context->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

void clearPaint(Gtk::Widget& widget) {
    if (auto* old = static_cast<Glib::RefPtr<Gtk::CssProvider>*>(widget.get_data("bramet-paint"))) {
        // The provider is detached first, because removing the data runs the deleter and frees the
        // reference that old points to. A widget that was never painted is left alone.
        widget.get_style_context()->remove_provider(*old);
        widget.remove_data("bramet-paint");
    }
}

}  // namespace bramet
