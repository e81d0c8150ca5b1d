/*
 * Joins an entry and a clear button around one text buffer, which is the single source of the
 * text. Each change of the entry updates the button's visibility and is passed to the owner,
 * except while the clear button is emptying the buffer.
 */
#include "core/presentation/widgets/search_field.hpp"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/component_css.hpp"
#include "core/presentation/widgets/component_texts.hpp"

namespace bramet {

BrametSearchField::BrametSearchField(const AppLocalizations& l10n, Parts parts)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4), _parts(std::move(parts)) {
    installComponentCss(*this);
    set_name("search_field");
    get_style_context()->add_class("bramet-search-field");
    get_style_context()->add_class("ink-outline");
    // Must come before the entry is made, as text() and syncClearButton() read this buffer without
    // a null check.
    if (!_parts.buffer) _parts.buffer = Gtk::EntryBuffer::create();

    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("system-search-symbolic", Gtk::ICON_SIZE_BUTTON);
    pack_start(*icon, Gtk::PACK_SHRINK);

    _entry = Gtk::make_managed<Gtk::Entry>(_parts.buffer);
    _entry->set_name("search_entry");
    _entry->set_placeholder_text(_parts.hint);
    _entry->set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);
    _entry->set_hexpand(true);
    _entry->get_accessible()->set_name(_parts.hint);
    pack_start(*_entry, Gtk::PACK_EXPAND_WIDGET);

    _clear = Gtk::make_managed<Gtk::Button>();
    _clear->set_name("search_clear");
    _clear->set_image_from_icon_name("edit-clear-symbolic", Gtk::ICON_SIZE_BUTTON);
    _clear->set_relief(Gtk::RELIEF_NONE);
    _clear->set_tooltip_text(component_texts::clearSearch(l10n));
    _clear->get_accessible()->set_name(component_texts::clearSearch(l10n));
    // Keeps show_all, here or from a parent, from revealing the button while the field is empty.
    _clear->set_no_show_all(true);
    pack_end(*_clear, Gtk::PACK_SHRINK);

    // Also runs when the owner changes the shared buffer directly, so such edits are reported too.
    _entry->signal_changed().connect([this] {
        syncClearButton();
        if (!_clearing && _parts.onChanged) _parts.onChanged(text());
    });
    _entry->signal_activate().connect([this] {
        if (_parts.onSubmit) _parts.onSubmit(text());
    });
    _clear->signal_clicked().connect([this] {
        // Emptying the text is not itself reported: the one report is the empty text below.
        _clearing = true;
        // The change handler runs inside this call, so the flag must span it; the button is still
        // hidden there.
        _parts.buffer->set_text("");
        _clearing = false;
        if (_parts.onChanged) _parts.onChanged("");
        // The clicked button has just been hidden, so the focus goes back to the entry.
        _entry->grab_focus();
    });
    // The outline follows the focus.
    _entry->signal_focus_in_event().connect([this](GdkEventFocus*) {
        get_style_context()->add_class("focused");
        // False lets the entry's own focus handling run as well.
        return false;
    });
    _entry->signal_focus_out_event().connect([this](GdkEventFocus*) {
        get_style_context()->remove_class("focused");
        return false;
    });
    show_all();
    // A buffer passed in with text needs the button from the start.
    syncClearButton();
}

std::string BrametSearchField::text() const { return _parts.buffer->get_text(); }

void BrametSearchField::syncClearButton() { _clear->set_visible(!_parts.buffer->get_text().empty()); }

}  // namespace bramet
