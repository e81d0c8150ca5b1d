/*
 * Lets the user choose folder names for a setlist from a scrolling row of chips and type new ones
 * in a sliding input row. _selected is the state that counts: the chips are thrown away and
 * rebuilt from it and _available after a change, never edited in place. User changes go through
 * toggle or submit, which update _selected, report the full list through _onChanged and then have
 * the row rebuilt.
 */
#include "features/setlists/presentation/widgets/setlist_tags_editor.hpp"

#include <algorithm>

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/togglebutton.h>

#include "core/presentation/widgets/icon_button.hpp"
#include "core/text/text.hpp"
#include "core/theme/app_icon.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"
#include "l10n/pick.hpp"

namespace bramet {

// The localisation is kept by reference for later rebuilds, so it must outlive the editor.
SetlistTagsEditor::SetlistTagsEditor(const AppLocalizations& l10n, std::vector<std::string> selected,
                                     std::vector<std::string> available,
                                     std::function<void(std::vector<std::string>)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      _l10n(l10n),
      _selected(std::move(selected)),
      _available(std::move(available)),
      _onChanged(std::move(onChanged)) {
    set_name("setlist_tags_editor");
    auto* heading = Gtk::make_managed<Gtk::Label>();
    heading->set_markup("<b>" + Glib::Markup::escape_text(pick(l10n, {"Folders", "Carpetas", "Cartelle"})) + "</b>");
    heading->set_xalign(0);
    pack_start(*heading, Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name("setlist_tags_horizontal_scroll");
    // The row scrolls sideways only; its height follows the chips.
    scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    _chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    _chips->set_margin_bottom(4);
    scroller->add(*_chips);
    pack_start(*scroller, Gtk::PACK_SHRINK);

    _input = Gtk::make_managed<Gtk::Revealer>();
    _input->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    _input->set_transition_duration(250);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    _entry = Gtk::make_managed<Gtk::Entry>();
    _entry->set_name("setlist_new_folder");
    _entry->set_placeholder_text(pick(l10n, {"e.g. Weddings, Live", "p. ej. Bodas, Directo", "es. Matrimoni, Live"}));
    // Enter and the save button take the same path through submit.
    _entry->signal_activate().connect([this] { submit(_entry->get_text()); });
    row->pack_start(*_entry, Gtk::PACK_EXPAND_WIDGET);
    auto* ok = setlistIconButton("setlist_new_folder_ok", "check", pick(l10n, {"Save", "Guardar", "Salva"}),
                              [this] { submit(_entry->get_text()); });
    ok->get_style_context()->add_class("setlist-filled");
    row->pack_start(*ok, Gtk::PACK_SHRINK);
    row->pack_start(*setlistIconButton("setlist_new_folder_close", "close", pick(l10n, {"Cancel", "Cancelar", "Annulla"}),
                                    [this] { closeInput(); }),
                    Gtk::PACK_SHRINK);
    _input->add(*row);
    pack_start(*_input, Gtk::PACK_SHRINK);
    rebuildChips();
    signal_realize().connect([this] { installSetlistCss(*this); });
}

// An equal list returns early and leaves the existing chips alone. The selection is not touched: a
// chosen name that is no longer available stays as a ticked chip at the end of the row.
void SetlistTagsEditor::setAvailable(std::vector<std::string> available) {
    if (available == _available) return;
    _available = std::move(available);
    rebuildChips();
}

void SetlistTagsEditor::rebuildChips() {
    // While this is set, chip handlers ignore toggled signals, so that remaking the row is never
    // taken for a choice by the user.
    _building = true;
    // get_children returns a separate list, so destroying the children does not disturb the loop.
    for (auto* child : _chips->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    auto chip = [this](const std::string& name, bool on) {
        auto* button = Gtk::make_managed<Gtk::ToggleButton>(name);
        button->set_name("setlist_folder_chip_" + name);
        button->get_style_context()->add_class("setlist-chip-toggle");
        // The tick is set before the handler is connected, so the initial state is not reported as
        // a change.
        button->set_active(on);
        button->signal_toggled().connect([this, button, name] {
            if (!_building) toggle(name, button->get_active());
        });
        _chips->pack_start(*button, Gtk::PACK_SHRINK);
    };
    auto chosen = [this](const std::string& name) {
        return std::find(_selected.begin(), _selected.end(), name) != _selected.end();
    };
    // Available folders come first in their own order, then the chosen names not among them. With
    // available Live, Jazz and selected Jazz, Gala the row reads Live off, Jazz on, Gala on.
    for (const auto& name : _available) chip(name, chosen(name));
    for (const auto& name : _selected) {
        if (std::find(_available.begin(), _available.end(), name) == _available.end()) chip(name, true);
    }
    // "New" is left out while the input row is open.
    if (!_inputOpen) {
        auto* add = Gtk::make_managed<Gtk::Button>();
        add->set_name("setlist_folder_new");
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        box->pack_start(*Gtk::make_managed<AppIcon>("add", 18), Gtk::PACK_SHRINK);
        box->pack_start(*Gtk::make_managed<Gtk::Label>(pick(_l10n, {"New", "Nueva", "Nuova"})), Gtk::PACK_SHRINK);
        add->add(*box);
        add->get_style_context()->add_class("setlist-chip-toggle");
        add->signal_clicked().connect([this] { openInput(); });
        _chips->pack_start(*add, Gtk::PACK_SHRINK);
    }
    _chips->show_all();
    _building = false;
}

// Adding a name already present makes no duplicate, and removing an absent one changes nothing,
// yet _onChanged is called either way. A typed name that is unticked is then in neither list, so
// its chip disappears with the rebuild.
void SetlistTagsEditor::toggle(const std::string& name, bool on) {
    auto copy = _selected;
    const bool has = std::find(copy.begin(), copy.end(), name) != copy.end();
    if (on && !has) copy.push_back(name);
    if (!on) copy.erase(std::remove(copy.begin(), copy.end(), name), copy.end());
    _selected = copy;
    if (_onChanged) _onChanged(copy);
    // Idle: the toggled chip is still inside its own signal.
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &SetlistTagsEditor::rebuildChips));
}

void SetlistTagsEditor::openInput() {
    // Set before the rebuild, which reads it to drop the "New" button.
    _inputOpen = true;
    rebuildChips();
    _input->set_reveal_child(true);
    _entry->grab_focus();
}

void SetlistTagsEditor::submit(const std::string& typed) {
    // Blank input and names already chosen change nothing and just close the row. Typing the name
    // of an unticked available folder selects that folder, and the rebuild ticks its chip instead
    // of adding a second.
    const std::string name = text::trim(typed);
    if (!name.empty() && std::find(_selected.begin(), _selected.end(), name) == _selected.end()) {
        _selected.push_back(name);
        if (_onChanged) _onChanged(_selected);
    }
    closeInput();
}

// Serves both cancel and the end of submit. The text is cleared so the next opening starts empty,
// and the flag is reset before the rebuild so that "New" returns.
void SetlistTagsEditor::closeInput() {
    _input->set_reveal_child(false);
    _entry->set_text("");
    _inputOpen = false;
    rebuildChips();
}

}  // namespace bramet
