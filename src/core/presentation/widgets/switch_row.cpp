/*
 * Builds a row with a title, an optional subtitle and a switch, and hands the switch back through
 * `out` for the caller to connect.
 */
#include "core/presentation/widgets/switch_row.hpp"

#include <gtkmm/label.h>

namespace bramet {

Gtk::Box* switchRow(const std::string& name, const std::string& text, const std::string* subtitle,
                    Gtk::Switch*& out, const char* titleClass) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>(text);
    title->set_xalign(0);
    title->get_style_context()->add_class(titleClass);
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    // Null leaves the subtitle out; an empty string still adds a label.
    if (subtitle) {
        auto* sub = Gtk::make_managed<Gtk::Label>(*subtitle);
        sub->set_xalign(0);
        sub->set_line_wrap(true);
        sub->get_style_context()->add_class("bramet-secondary-text");
        texts->pack_start(*sub, Gtk::PACK_SHRINK);
    }
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    // The switch is managed and belongs to the row once packed, so `out` is valid only as long as
    // the row keeps it.
    out = Gtk::make_managed<Gtk::Switch>();
    out->set_name(name);
    out->set_valign(Gtk::ALIGN_CENTER);
    out->set_tooltip_text(text);
    row->pack_end(*out, Gtk::PACK_SHRINK);
    return row;
}

}  // namespace bramet
