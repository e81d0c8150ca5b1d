/*
 * Makes managed GTK widgets that carry the caller's name and the import-sheet style classes; the
 * container a widget is packed into owns it, so callers must not delete it.
 */
#include "features/backup/presentation/widgets/backup_sheet_parts.hpp"

#include <gtkmm/box.h>

#include "core/presentation/widgets/switch_row.hpp"

namespace bramet {

Gtk::Button* backupFilledButton(const std::string& label, const std::string& name) {
    auto* button = Gtk::make_managed<Gtk::Button>(label);
    button->set_name(name);
    button->get_style_context()->add_class("import-filled");
    return button;
}

Gtk::Button* backupOutlinedButton(const std::string& label, const std::string& name) {
    auto* button = Gtk::make_managed<Gtk::Button>(label);
    button->set_name(name);
    button->get_style_context()->add_class("import-outlined");
    return button;
}

Gtk::Box* backupSwitchRow(const std::string& name, const std::string& title, const std::string* subtitle, bool value,
                          Gtk::Switch*& out) {
    // switchRow fills in `out`, so the switch exists only after this call. The row gets a name of
    // its own: "x" for the switch gives "x_row".
    auto* row = switchRow(name, title, subtitle, out, "title-medium");
    row->set_name(name + "_row");
    row->get_style_context()->add_class("import-card");
    out->set_active(value);
    return row;
}

}  // namespace bramet
