/*
 * Shows the chosen label on a toggle button whose active state follows its list. Switching it on
 * builds a fresh popover of menu rows; switching it off, or picking a row, pops that down, and
 * closed() then resets the button. _popover is set only while a list is open, and on_toggled
 * relies on it to tell a user's toggle from the reset.
 */
#include "core/presentation/widgets/app_dropdown_menu.hpp"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/app_menu.hpp"

namespace bramet {

// Must not call _onChosen: the callback AppDropdownMenu passes reads members that are built after
// this base.
DropdownMenuField::DropdownMenuField(std::vector<std::string> labels, std::optional<std::size_t> selected,
                                     std::function<void(std::size_t)> onChosen)
    : _labels(std::move(labels)), _onChosen(std::move(onChosen)) {
    set_name("dropdown_field");
    set_hexpand(true);
    auto context = get_style_context();
    context->add_class("bramet-dropdown");
    context->add_class("ink-outline");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    _text = Gtk::make_managed<Gtk::Label>();
    _text->set_xalign(0);
    _text->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(*_text, Gtk::PACK_EXPAND_WIDGET);
    _arrow = Gtk::make_managed<Gtk::Image>("pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
    row->pack_end(*_arrow, Gtk::PACK_SHRINK);
    add(*row);
    setSelectedIndex(selected);
    show_all();
}

DropdownMenuField::~DropdownMenuField() { delete _popover; }

// An index past the end counts as no choice: with 3 labels, 3 leaves the field blank. The callback
// is not run, so code can set the value without triggering the action.
void DropdownMenuField::setSelectedIndex(std::optional<std::size_t> index) {
    if (index && *index >= _labels.size()) index.reset();
    _selected = index;
    _text->set_text(index ? _labels[*index] : "");
    get_accessible()->set_name(_text->get_text());
}

void DropdownMenuField::on_toggled() {
    Gtk::ToggleButton::on_toggled();
    if (get_active() && !_popover) {
        open();
    } else if (!get_active() && _popover) {
        _popover->popdown();
    }
}

void DropdownMenuField::open() {
    std::vector<Gtk::Widget*> rows;
    Gtk::Widget* current = nullptr;
    for (std::size_t i = 0; i < _labels.size(); ++i) {
        auto* item = Gtk::make_managed<AccessibleMenuItem>("", _labels[i], [this, i] { choose(i); });
        item->set_name("dropdown_entry_" + std::to_string(i));
        if (_selected == i) {
            item->get_style_context()->add_class("selected");
            current = item;
        }
        rows.push_back(item);
    }
    _popover = new Gtk::Popover(*this);
    _popover->set_position(Gtk::POS_BOTTOM);
    _popover->get_style_context()->add_class("bramet-menu-popover");
    auto* content = Gtk::make_managed<AnimatedMenuContent>(rows, this);
    content->set_size_request(get_allocated_width(), -1);
    _popover->add(*content);
    _popover->signal_closed().connect(sigc::mem_fun(*this, &DropdownMenuField::closed));
    _arrow->set_from_icon_name("pan-up-symbolic", Gtk::ICON_SIZE_BUTTON);
    _popover->popup();
    if (current) current->grab_focus();
}

// _popover is cleared before set_active(false), which re-enters on_toggled: with the button off
// and no popover, neither branch there runs.
void DropdownMenuField::closed() {
    auto* gone = _popover;
    _popover = nullptr;
    _arrow->set_from_icon_name("pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
    if (get_active()) set_active(false);
    // Not inside the popover's own signal.
    Glib::signal_idle().connect_once([gone] { delete gone; });
}

// The selection is updated before the callback, which therefore sees the new selectedIndex().
// Picking the entry already chosen runs the callback too.
void DropdownMenuField::choose(std::size_t index) {
    if (index >= _labels.size()) return;
    if (_popover) _popover->popdown();
    setSelectedIndex(index);
    if (_onChosen) _onChosen(index);
}

}  // namespace bramet
