/*
 * Builds the parts of an option sheet that do not depend on the type of the chosen value, so the
 * header's template only loops over groups and rows. A row is a button around a horizontal box:
 * optional icon, label with optional description, optional badge, and a check mark when current.
 * No click handler is connected here; the template adds one that closes the sheet with the row's
 * value. The widgets are managed, so the container they are packed into owns them.
 */
#include "core/presentation/widgets/option_picker_sheet.hpp"

#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

namespace bramet {

Gtk::Widget* buildOptionPickerGroupTitle(const std::string& title) {
    auto* label = Gtk::make_managed<Gtk::Label>(title);
    label->get_style_context()->add_class("bramet-option-group-title");
    label->set_xalign(0);
    label->set_margin_top(8);
    return label;
}

Gtk::Button* buildOptionPickerRow(const OptionPickerRow& row, bool current) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(current ? "option_current" : "option");
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("bramet-option-row");
    button->get_style_context()->add_class("ink-outline");
    if (current) button->get_style_context()->add_class("current");

    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    if (row.iconName) {
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name(*row.iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
        content->pack_start(*icon, Gtk::PACK_SHRINK);
    }
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* label = Gtk::make_managed<Gtk::Label>();
    // Label and font family are plain text going into Pango markup, so both are escaped: a bare
    // ampersand in "Black & White" would make the markup invalid.
    std::string markup = Glib::Markup::escape_text(row.label);
    if (row.fontFamily) markup = "<span font_family=\"" + Glib::Markup::escape_text(*row.fontFamily) + "\">" + markup + "</span>";
    if (current) markup = "<b>" + markup + "</b>";
    label->set_markup(markup);
    label->set_xalign(0);
    texts->pack_start(*label, Gtk::PACK_SHRINK);
    if (row.description) {
        auto* description = Gtk::make_managed<Gtk::Label>(*row.description);
        description->get_style_context()->add_class("bramet-secondary-text");
        description->set_xalign(0);
        description->set_line_wrap(true);
        texts->pack_start(*description, Gtk::PACK_SHRINK);
    }
    // The texts take the spare width, which pushes the badge and check mark to the row's end.
    content->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    if (row.badge) {
        auto* badge = Gtk::make_managed<Gtk::Label>(*row.badge);
        badge->get_style_context()->add_class("bramet-badge-pill");
        badge->set_valign(Gtk::ALIGN_CENTER);
        content->pack_start(*badge, Gtk::PACK_SHRINK);
    }
    if (current) {
        auto* check = Gtk::make_managed<Gtk::Image>();
        check->set_name("option_check");
        check->set_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_BUTTON);
        content->pack_start(*check, Gtk::PACK_SHRINK);
    }
    button->add(*content);
    // Label and description are read as one name: "Dark" with "Saves power" gives "Dark. Saves
    // power".
    button->get_accessible()->set_name(row.description ? row.label + ". " + *row.description : row.label);
    return button;
}

}  // namespace bramet
