/*
 * Builds a row of icon, texts and switch in which releasing a mouse button on the row flips the
 * switch. The switch holds the only copy of the value, and a change of its active property is what
 * runs the callback. show() changes the same property but raises a flag that mutes the callback
 * meanwhile.
 */
#include "core/presentation/widgets/import_toggle_tile.hpp"

#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "core/presentation/widgets/import_sheet_components.hpp"

namespace bramet {

ImportToggleTile::ImportToggleTile(Parts parts) : _onChanged(std::move(parts.onChanged)) {
    set_name("import_toggle_tile");
    addImportStyles(*this);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    row->get_style_context()->add_class("import-card");
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(parts.iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>(parts.title);
    title->set_name("toggle_title");
    title->set_xalign(0);
    title->get_style_context()->add_class("body-large");
    auto* subtitle = Gtk::make_managed<Gtk::Label>(parts.subtitle);
    subtitle->set_name("toggle_subtitle");
    subtitle->set_xalign(0);
    subtitle->set_line_wrap(true);
    subtitle->get_style_context()->add_class("import-secondary");
    subtitle->get_style_context()->add_class("body-medium");
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
    texts->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    // Set before the property handler is connected, so the starting value is not reported as a
    // change.
    _switch.set_active(parts.value);
    _switch.set_valign(Gtk::ALIGN_CENTER);
    _switch.get_accessible()->set_name(parts.title);
    row->pack_end(_switch, Gtk::PACK_SHRINK);
    add(*row);
    _switch.property_active().signal_changed().connect([this] {
        if (!_quiet && _onChanged) _onChanged(_switch.get_active());
    });
    // Only flips the switch: the property handler above then reports the change, so calling
    // _onChanged here would report it twice.
    signal_button_release_event().connect([this](GdkEventButton*) {
        if (is_sensitive()) _switch.set_active(!_switch.get_active());
        return true;
    });
    show_all();
}

void ImportToggleTile::show(bool value) {
    // set_active notifies before it returns, so the flag covers just this change.
    _quiet = true;
    _switch.set_active(value);
    _quiet = false;
}

}  // namespace bramet
