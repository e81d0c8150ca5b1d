/*
 * Builds a button with a round tinted badge, a title and a subtitle from a single spec. The
 * constructor moves the spec into the card first and reads everything from there; spec() hands out
 * that same object, and the widgets are not rebuilt afterwards. The general look comes from the
 * shared import stylesheet, while the badge colours come from a small CSS provider made for this
 * one card.
 */
#include "core/presentation/widgets/import_source_card.hpp"
#include "core/presentation/widgets/import_sheet_components.hpp"

#include <cstdio>

#include <atkmm/object.h>
#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

namespace bramet {

namespace {

// Drops the alpha byte and writes the rest as a CSS colour: 0xFFE0E0E0 gives #e0e0e0. The zero
// padding keeps six digits for small values, so 0xFF0000FF gives #0000ff.
std::string css(std::uint32_t argb) {
    char text[32];
    std::snprintf(text, sizeof text, "#%06x", argb & 0xFFFFFFu);
    return text;
}

}  // namespace

ImportSourceCard::ImportSourceCard(ImportSourceCardSpec spec) : _spec(std::move(spec)) {
    set_name(_spec.name);
    set_relief(Gtk::RELIEF_NONE);
    // Its own styles: shown outside an import sheet (the home's welcome), it
    // was flat until the first sheet brought them.
    addImportStyles(*this);
    get_style_context()->add_class("import-card");
    get_style_context()->add_class("ink-outline");
    // An insensitive button emits no clicks, so a press on a disabled card does not reach onTap.
    set_sensitive(_spec.enabled);
    // A button centres its child by default; the card's texts start at the badge.
    property_xalign() = 0.0f;
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    auto* badge = Gtk::manage(new Gtk::Box());
    badge->set_size_request(40, 40);
    badge->set_valign(Gtk::ALIGN_CENTER);
    // The icon centres itself in the badge; the badge stays 40 px in the row.
    badge->set_hexpand(false);
    auto provider = Gtk::CssProvider::create();
    // A provider added to a style context styles that widget alone, not its children. The same one
    // is therefore added again to the letter or icon below, and its rules select by node name. The
    // 20px radius is half of the 40 px badge, which makes it round.
    provider->load_from_data("box { background-color: " + css(_spec.background) + "; color: " + css(_spec.foreground) +
                             "; border-radius: 20px; } label { color: " + css(_spec.foreground) +
                             "; font-weight: bold; } image { color: " + css(_spec.foreground) + "; }");
    badge->get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    if (_spec.monogram) {
        auto* letter = Gtk::manage(new Gtk::Label(*_spec.monogram));
        letter->get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
        letter->get_style_context()->add_class("title-medium");
        // Expand flags travel up to the parents; the explicit false on the badge stops this one
        // there.
        letter->set_hexpand(true);
        badge->pack_start(*letter, Gtk::PACK_EXPAND_WIDGET);
    } else {
        auto* icon = Gtk::manage(new Gtk::Image());
        icon->set_from_icon_name(_spec.iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
        icon->get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
        icon->set_hexpand(true);
        badge->pack_start(*icon, Gtk::PACK_EXPAND_WIDGET);
    }
    row->pack_start(*badge, Gtk::PACK_SHRINK);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    auto* title = Gtk::manage(new Gtk::Label(_spec.title));
    title->set_xalign(0);
    title->get_style_context()->add_class("title-small");
    // Escaped because the title is parsed as markup here: a bare ampersand or angle bracket would
    // make the parse fail.
    title->set_markup("<b>" + Glib::Markup::escape_text(_spec.title) + "</b>");
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    auto* subtitle = Gtk::manage(new Gtk::Label(_spec.subtitle));
    subtitle->set_xalign(0);
    // Said in full: a narrow card takes it over more lines.
    subtitle->set_line_wrap(true);
    subtitle->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    subtitle->get_style_context()->add_class("import-secondary");
    subtitle->get_style_context()->add_class("body-small");
    texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
    if (!_spec.enabled && _spec.disabledNote) {
        auto* note = Gtk::manage(new Gtk::Label(*_spec.disabledNote));
        note->set_name(_spec.name + "_note");
        note->set_xalign(0);
        note->get_style_context()->add_class("body-small");
        texts->pack_start(*note, Gtk::PACK_SHRINK);
    }
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    add(*row);
    // The child is a box rather than a plain label, so the button is given its spoken name and
    // description directly.
    get_accessible()->set_name(_spec.title);
    get_accessible()->set_description(_spec.subtitle);
    if (_spec.onTap) signal_clicked().connect(_spec.onTap);
    show_all();
}

}  // namespace bramet
