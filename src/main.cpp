// The app library's entry routine, called by the engine when its view is realized.

#include "core/logging/app_logger.hpp"
#include "engine/app_entry.hpp"
#include "engine/engine_view.hpp"

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/stylecontext.h>

namespace bramet {

namespace {

// The first page until the library tab exists: the app's name on the theme's
// own page colour, so a started app is never mistaken for the black view.
Gtk::Widget& buildFirstPage() {
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    page->set_name("bramet_first_page");
    page->set_valign(Gtk::ALIGN_FILL);
    page->set_halign(Gtk::ALIGN_FILL);

    auto* title = Gtk::manage(new Gtk::Label());
    title->set_markup("<span size='xx-large' weight='bold'>Bramet</span>");
    title->set_vexpand(true);
    title->set_valign(Gtk::ALIGN_END);
    auto* subtitle = Gtk::manage(new Gtk::Label("Your songbook"));
    subtitle->set_vexpand(true);
    subtitle->set_valign(Gtk::ALIGN_START);
    page->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    page->pack_start(*subtitle, Gtk::PACK_EXPAND_WIDGET);

    auto css = Gtk::CssProvider::create();
    css->load_from_data("#bramet_first_page { background-color: @theme_base_color; color: @theme_text_color; }");
    page->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    title->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    page->show_all();
    return *page;
}

}  // namespace

}  // namespace bramet

// The command line reaches the app here; the app reads none of it.
extern "C" __attribute__((visibility("default"))) void bramet_app_main(bramet::engine::EngineView* view, int argc,
                                                                      const char* const* argv) {
    static_assert(std::is_same_v<decltype(&bramet_app_main), bramet::engine::AppEntryFunction>);
    Gtk::Main::init_gtkmm_internals();
    bramet::AppLogger::info("Starting Bramet app (debugMode: false)", "System");
    view->setContent(bramet::buildFirstPage());
}
