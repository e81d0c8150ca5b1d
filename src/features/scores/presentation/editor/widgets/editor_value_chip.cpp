/*
 * Builds a value button and, when a clear handler is given, joins a second button to it that runs
 * that handler. The widgets are managed, so the container that takes the returned box owns the
 * whole chip.
 */
#include "features/scores/presentation/editor/widgets/editor_value_chip.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

namespace bramet {

// A chip showing a field's value, with a mark that clears it.
Gtk::Widget* valueChip(const std::string& name, const std::string& markup, const std::string& icon,
                       const std::string& clearTooltip, std::function<void()> open, std::function<void()> clear) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    box->get_style_context()->add_class("linked");
    auto* chip = Gtk::make_managed<Gtk::Button>();
    chip->set_name(name);
    chip->get_style_context()->add_class("bramet-chip");
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    auto* label = Gtk::make_managed<Gtk::Label>();
    // Parsed as Pango markup, so a plain value holding & or < has to be escaped by the caller.
    label->set_markup(markup);
    if (!icon.empty()) content->pack_start(*image, Gtk::PACK_SHRINK);
    content->pack_start(*label, Gtk::PACK_SHRINK);
    chip->add(*content);
    chip->signal_clicked().connect(std::move(open));
    box->pack_start(*chip, Gtk::PACK_SHRINK);
    // An empty function means the value cannot be cleared, and the chip gets no mark.
    if (clear) {
        auto* mark = Gtk::make_managed<Gtk::Button>();
        // Derived from the chip's name: "tempo" gives "tempo_clear".
        mark->set_name(name + "_clear");
        mark->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
        mark->get_style_context()->add_class("bramet-chip");
        mark->set_tooltip_text(clearTooltip);
        mark->signal_clicked().connect(std::move(clear));
        box->pack_start(*mark, Gtk::PACK_SHRINK);
    }
    return box;
}

}  // namespace bramet
