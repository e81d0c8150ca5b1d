/*
 * Builds a centred column of icon, text and button, and passes a click on to the retry function
 * given at construction. The retry runs from the main loop and not within the click, and the
 * button takes the focus when the screen is mapped.
 */
#include "core/presentation/database_error_screen.hpp"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/app_root.hpp"

namespace bramet {

DatabaseErrorScreen::DatabaseErrorScreen(std::function<void()> retry)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), _retry("Retry"), _onRetry(std::move(retry)) {
    set_name("database_error_screen");
    installPageStyle();
    get_style_context()->add_class("bramet-page");
    set_valign(Gtk::ALIGN_FILL);
    set_halign(Gtk::ALIGN_FILL);

    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    inner->set_valign(Gtk::ALIGN_CENTER);
    inner->set_halign(Gtk::ALIGN_CENTER);
    inner->set_vexpand(true);
    inner->set_margin_start(24);
    inner->set_margin_end(24);

    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DIALOG);
    icon->set_pixel_size(48);
    icon->set_name("database_error_icon");
    auto css = Gtk::CssProvider::create();
    // The provider is added to the icon's own style context, so the red reaches no other widget;
    // the selector matches by the name set above.
    css->load_from_data("#database_error_icon { color: #d32f2f; }");
    icon->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    auto* text = Gtk::manage(new Gtk::Label("Bramet could not start.\nThe local database failed to open."));
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->set_line_wrap(true);
    text->set_name("database_error_text");

    _retry.set_name("database_error_retry");
    _retry.set_halign(Gtk::ALIGN_CENTER);
    _retry.get_style_context()->add_class("suggested-action");
    _retry.set_can_default(true);
    _retry.signal_clicked().connect([this] {
        // After the click's handlers: the retry replaces (destroys) this screen.
        if (_onRetry) Glib::signal_idle().connect_once(_onRetry);
    });

    inner->pack_start(*icon, Gtk::PACK_SHRINK);
    inner->pack_start(*text, Gtk::PACK_SHRINK);
    inner->pack_start(_retry, Gtk::PACK_SHRINK);
    pack_start(*inner, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

void DatabaseErrorScreen::on_map() {
    Gtk::Box::on_map();
    // Focus belongs to a window, and in the constructor the button is not yet in one.
    _retry.grab_focus();
}

}  // namespace bramet
