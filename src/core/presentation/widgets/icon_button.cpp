/*
 * Builds a flat, managed icon button and gives it a spoken name, since an icon alone leaves a
 * screen reader without words.
 */
#include "core/presentation/widgets/icon_button.hpp"

#include <atkmm/object.h>
#include <gtkmm/button.h>

namespace bramet {

Gtk::Button* makeIconButton(const std::string& name, const std::string& iconName, const std::string& tooltip,
                            std::function<void()> onClick) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->set_image_from_icon_name(iconName, Gtk::ICON_SIZE_BUTTON);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text(tooltip);
    button->get_accessible()->set_name(tooltip);
    // An empty handler is left unconnected, because calling it on a click would throw.
    if (onClick) button->signal_clicked().connect(std::move(onClick));
    return button;
}

}  // namespace bramet
