/*
 * Finds a colour for a role in three steps: the theme's own named colour, then the GTK name mapped
 * to that role, then the widget's text colour.
 */
#include "core/presentation/widgets/style_colors.hpp"

#include <gtkmm/stylecontext.h>
#include <gtkmm/widget.h>

#include <map>

namespace bramet {

namespace {

// GTK's own named colours (Adwaita and most themes) for each role we paint with.
const std::map<std::string, std::string>& fallbacks() {
    // Several roles share one GTK name, so the three surface_container roles look alike when this
    // table is used.
    static const std::map<std::string, std::string> names{
        {"primary", "theme_selected_bg_color"},
        {"on_primary", "theme_selected_fg_color"},
        {"primary_container", "theme_selected_bg_color"},
        {"on_primary_container", "theme_selected_fg_color"},
        {"surface", "theme_base_color"},
        {"surface_container", "theme_bg_color"},
        {"surface_container_low", "theme_bg_color"},
        {"surface_container_high", "theme_bg_color"},
        {"on_surface", "theme_text_color"},
        {"on_surface_variant", "theme_unfocused_fg_color"},
        {"outline", "borders"},
        {"outline_variant", "unfocused_borders"},
        {"inverse_surface", "theme_fg_color"},
        {"on_inverse_surface", "theme_base_color"},
    };
    return names;
}

}  // namespace

// For "outline" it tries @outline, then @borders. A role missing from the table goes straight to
// the text colour in the widget's present state, so the caller gets a colour even for an unknown
// name.
Gdk::RGBA styleColor(Gtk::Widget& widget, const std::string& role) {
    auto context = widget.get_style_context();
    Gdk::RGBA color;
    if (context->lookup_color(role, color)) return color;
    const auto& names = fallbacks();
    if (auto it = names.find(role); it != names.end() && context->lookup_color(it->second, color)) return color;
    return context->get_color(widget.get_state_flags());
}

}  // namespace bramet
