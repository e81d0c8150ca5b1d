/*
 * Adds a style sheet to a widget's screen at most once, using a named mark on the screen object as
 * the record. The shorter overload puts the shared component styles in first and then calls the
 * other, which checks the mark, parses and registers.
 */
#include "core/presentation/widgets/screen_css.hpp"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/widget.h>

#include <string>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/component_css.hpp"

namespace bramet {

void installScreenCss(Gtk::Widget& anyWidget, const char* mark, const char* css) {
    // The shared components' colour fallbacks come first: our rules use their names.
    installComponentCss(anyWidget);
    installScreenCss(anyWidget, mark, css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 1);
}

void installScreenCss(Gtk::Widget& anyWidget, const char* mark, const char* css, unsigned priority) {
    auto screen = anyWidget.get_screen();
    if (!screen || g_object_get_data(G_OBJECT(screen->gobj()), mark)) return;
    // Set before parsing, so a sheet that fails is logged once per screen and not tried again.
    g_object_set_data(G_OBJECT(screen->gobj()), mark, GINT_TO_POINTER(1));
    auto provider = Gtk::CssProvider::create();
    try {
        provider->load_from_data(css);
    } catch (const Glib::Error& e) {
        AppLogger::error(std::string("Styles of ") + mark + " did not load: " + std::string(e.what()), "UI");
        return;
    }
    Gtk::StyleContext::add_provider_for_screen(screen, provider, priority);
}

}  // namespace bramet
