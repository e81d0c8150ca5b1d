/*
 * Lays out a disc with an icon, a title over a subtitle and a chevron in one button, all in the
 * constructor. Nothing of the parts is kept afterwards except what the widgets and the click
 * signal hold.
 */
#include "core/presentation/widgets/bottom_sheet_action_card.hpp"

#include <atkmm/object.h>
#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/component_css.hpp"

namespace bramet {

namespace {
constexpr int kMinHeight = 72;

std::string cssColor(const Gdk::RGBA& c) { return c.to_string(); }
}  // namespace

BrametBottomSheetActionCard::BrametBottomSheetActionCard(Parts parts) {
    installComponentCss(*this);
    get_style_context()->add_class("bramet-action-card");
    get_style_context()->add_class("ink-outline");
    set_relief(Gtk::RELIEF_NONE);
    // A minimum only: the card grows when the title or subtitle wraps onto more lines.
    set_size_request(-1, kMinHeight);

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    auto* disc = Gtk::make_managed<Gtk::Box>();
    disc->get_style_context()->add_class("bramet-card-disc");
    disc->get_style_context()->add_class("ink-outline");
    // Centred, so a card made taller by wrapped text does not stretch the disc beyond its 44 px.
    disc->set_valign(Gtk::ALIGN_CENTER);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(parts.iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    icon->set_halign(Gtk::ALIGN_CENTER);
    icon->set_valign(Gtk::ALIGN_CENTER);
    disc->set_size_request(44, 44);
    disc->set_center_widget(*icon);
    // The accent pair is the caller's: a style of this disc alone.
    auto css = Gtk::CssProvider::create();
    try {
        // The colours are written in CSS form, opaque red as rgb(255,0,0). Loading comes before
        // add_provider, so text that fails to parse throws before any provider is attached. One
        // step above application priority lets the accent win over rules at that level.
        css->load_from_data(".bramet-card-disc { background-color: " + cssColor(parts.accentBackground) +
                            "; color: " + cssColor(parts.accentForeground) + "; }");
        disc->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
        icon->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    } catch (const Glib::Error&) {
        // A colour GTK cannot write back as CSS: the theme's disc colours stay.
    }
    row->pack_start(*disc, Gtk::PACK_SHRINK);

    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* title = Gtk::make_managed<Gtk::Label>();
    // The title goes through markup to be bold, so it is escaped: a title such as "Copy & share"
    // would otherwise fail to parse. The subtitle is set as plain text and needs no escaping.
    title->set_markup("<b>" + Glib::Markup::escape_text(parts.title) + "</b>");
    title->set_xalign(0);
    title->set_line_wrap(true);
    auto* subtitle = Gtk::make_managed<Gtk::Label>(parts.subtitle);
    subtitle->get_style_context()->add_class("bramet-secondary-text");
    subtitle->set_xalign(0);
    subtitle->set_line_wrap(true);
    // Limits the natural width to about 50 characters, so a long subtitle wraps instead of asking
    // for a very wide sheet.
    subtitle->set_max_width_chars(50);
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);

    auto* chevron = Gtk::make_managed<Gtk::Image>();
    // The chevron points towards the end of the line, which is left in right-to-left text. The
    // direction is read once, here.
    chevron->set_from_icon_name(get_direction() == Gtk::TEXT_DIR_RTL ? "go-previous-symbolic" : "go-next-symbolic",
                                Gtk::ICON_SIZE_BUTTON);
    chevron->get_style_context()->add_class("bramet-secondary-text");
    row->pack_end(*chevron, Gtk::PACK_SHRINK);
    add(*row);

    // One node for a screen reader: the inner texts are not read apart.
    get_accessible()->set_name(parts.title + ". " + parts.subtitle);
    // An empty function is not connected, since calling it would throw; the card is made
    // insensitive instead.
    if (parts.onTap) {
        signal_clicked().connect(parts.onTap);
    } else {
        set_sensitive(false);
    }
    show_all();
}

}  // namespace bramet
