/*
 * Builds settings-style rows and stacks them into groups. A GroupedTile lays out its parts in a
 * row, then picks an outer widget by how the tile is pressed: an event box, a button or a plain
 * box. The widget that carries the look is kept in _surface, and setPosition later swaps the
 * position class on it. TileGroup does that for each tile it is given, so tiles are built first
 * and grouped after.
 */
#include "core/presentation/widgets/grouped_tile.hpp"

#include <glibmm/ustring.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/component_css.hpp"

namespace bramet {

namespace {
constexpr int kGap = 4;
}  // namespace

GroupedTile::GroupedTile(Parts parts) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    installComponentCss(*this);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    // A ready-made leading widget wins over an icon name; with neither, the row starts at the
    // title.
    Gtk::Widget* start = parts.leading;
    if (!start && !parts.iconName.empty()) {
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name(parts.iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
        icon->get_style_context()->add_class("bramet-secondary-text");
        start = icon;
    }
    if (start) {
        start->set_valign(Gtk::ALIGN_CENTER);
        row->pack_start(*start, Gtk::PACK_SHRINK);
    }
    auto* middle = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    middle->set_valign(Gtk::ALIGN_CENTER);
    auto* title = Gtk::make_managed<Gtk::Label>(parts.title);
    title->set_name("tile_title");
    title->get_style_context()->add_class("bramet-tile-title");
    title->set_xalign(0);
    title->set_line_wrap(true);
    middle->pack_start(*title, Gtk::PACK_SHRINK);
    // A body placed below goes under the whole row and leaves the subtitle in place. Otherwise the
    // body takes the subtitle's spot beside the leading part, and the subtitle is not shown.
    const bool bodyUnderRow = parts.bodyBelow && parts.body;
    if (parts.subtitle && (bodyUnderRow || !parts.body)) {
        auto* subtitle = Gtk::make_managed<Gtk::Label>(*parts.subtitle);
        subtitle->set_name("tile_subtitle");
        subtitle->get_style_context()->add_class("bramet-tile-subtitle");
        subtitle->set_xalign(0);
        subtitle->set_line_wrap(true);
        middle->pack_start(*subtitle, Gtk::PACK_SHRINK);
    }
    if (parts.body && !bodyUnderRow) middle->pack_start(*parts.body, Gtk::PACK_SHRINK);
    row->pack_start(*middle, Gtk::PACK_EXPAND_WIDGET);
    // A trailing control takes the end of the row, so a chevron appears only on a tile that has an
    // action and no control.
    if (parts.trailing) {
        parts.trailing->set_valign(Gtk::ALIGN_CENTER);
        row->pack_end(*parts.trailing, Gtk::PACK_SHRINK);
    } else if (parts.onTap && parts.chevron) {
        auto* chevron = Gtk::make_managed<Gtk::Image>();
        chevron->set_name("tile_chevron");
        chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
        chevron->get_style_context()->add_class("bramet-chevron");
        row->pack_end(*chevron, Gtk::PACK_SHRINK);
        _chevron = chevron;
    }
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    content->pack_start(*row, Gtk::PACK_SHRINK);
    if (bodyUnderRow) content->pack_start(*parts.body, Gtk::PACK_SHRINK);

    if (parts.onTap && parts.trailing) {
        // A control at the end (a switch) must get its own presses, which a
        // button's input window over the whole row would take: the row is an
        // event box under its children instead, pressed by click, Enter or Space.
        auto* box = Gtk::make_managed<Gtk::EventBox>();
        box->set_visible_window(false);
        box->set_above_child(false);
        box->set_can_focus(true);
        // An event box without a window draws no background: the tile's look
        // goes on a box inside it.
        auto* look = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        look->pack_start(*content, Gtk::PACK_EXPAND_WIDGET);
        box->add(*look);
        box->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
        // Copied because the handlers run long after the constructor's parts are gone.
        auto onTap = parts.onTap;
        GtkWidget* trailing = GTK_WIDGET(parts.trailing->gobj());
        box->signal_button_release_event().connect([onTap, trailing](GdkEventButton* event) {
            // Returning false lets other mouse buttons pass on to the widgets around the tile.
            if (event->button != 1) return false;
            // A release over the control is the control's: a button lets it
            // go on to the row, which then opened its own action as well.
            if (event->window) {
                gpointer owner = nullptr;
                // GTK stores the owning widget as the user data of its window, so this tells which
                // widget the release landed on. The check covers the control itself and anything
                // inside it.
                gdk_window_get_user_data(event->window, &owner);
                auto* over = static_cast<GtkWidget*>(owner);
                if (over && (over == trailing || gtk_widget_is_ancestor(over, trailing))) return false;
            }
            onTap();
            return true;
        });
        box->signal_key_press_event().connect([onTap](GdkEventKey* event) {
            // An event box has no key handling of its own as a button does, so the keys that press
            // a button are matched here; others travel on.
            if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter && event->keyval != GDK_KEY_space)
                return false;
            onTap();
            return true;
        });
        // Gives assistive tools one name for the whole row, such as "Title. Subtitle".
        box->get_accessible()->set_name(parts.subtitle ? parts.title + ". " + *parts.subtitle : parts.title);
        box->set_name("tile");
        pack_start(*box, Gtk::PACK_SHRINK);
        _surface = look;
    } else if (parts.onTap) {
        // With no control at the end, a real button can cover the row and brings its own click and
        // keyboard handling.
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_relief(Gtk::RELIEF_NONE);
        button->add(*content);
        button->signal_clicked().connect(parts.onTap);
        button->get_accessible()->set_name(parts.subtitle ? parts.title + ". " + *parts.subtitle : parts.title);
        _surface = button;
    } else {
        _surface = content;
    }
    // In the event box case the box already has the name and the look inside it has a parent, so
    // the name is not given twice.
    if (_surface->get_name().empty() || !_surface->get_parent()) _surface->set_name("tile");
    _surface->get_style_context()->add_class("bramet-tile");
    _surface->get_style_context()->add_class("ink-outline");
    // The button and the plain content have no parent yet; the look is already inside the event
    // box packed above.
    if (!_surface->get_parent()) pack_start(*_surface, Gtk::PACK_SHRINK);
    setPosition(TilePosition::single);
    show_all();
}

// Removes the old class before recording the new position, since the class to remove is worked out
// from the stored one. Otherwise a moved tile would keep both shapes.
void GroupedTile::setPosition(TilePosition position) {
    auto style = _surface->get_style_context();
    style->remove_class(tilePositionClass(_position));
    _position = position;
    style->add_class(tilePositionClass(_position));
}

// Positions follow from each tile's index and the size of the list, so they hold for this set
// only. The pointers must not be null; an empty list gives an empty box.
TileGroup::TileGroup(const std::vector<GroupedTile*>& tiles) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, kGap) {
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        tiles[i]->setPosition(tilePositionFor(i, tiles.size()));
        pack_start(*tiles[i], Gtk::PACK_SHRINK);
    }
    show_all();
}

// Uppercasing goes through Glib::ustring because it works on whole characters, so an accented "à"
// becomes "À" where a byte-by-byte change would miss it.
SettingsSectionLabel::SettingsSectionLabel(const std::string& label)
    : Gtk::Label(Glib::ustring(label).uppercase()) {
    installComponentCss(*this);
    get_style_context()->add_class("bramet-section-label");
    set_xalign(0);
    set_margin_start(16);
    set_margin_top(16);
    set_margin_bottom(8);
}

}  // namespace bramet
