/*
 * Shows a modal dialog that lists nearby Bluetooth MIDI pedals while a search runs and hands back
 * one answer: the chosen candidate, or nothing on cancel. The constructor builds and shows the
 * window, and show() may then be called again and again as candidates turn up. A row is matched to
 * its candidate by index, so _list and _shown must grow together and in the same order. Both ways
 * out, a clicked row and a dialog response, meet in finish().
 */
#include "plugins/ble_midi/ble_midi_chooser.hpp"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

namespace bramet::plugins {

namespace {

// Points at string literals, so copies stay valid for the whole run.
struct Texts {
    const char* title;
    const char* searching;
    const char* cancel;
};

// The code must match exactly: "es" gives Spanish, while "es_ES" falls through to English.
Texts textsFor(const std::string& language) {
    if (language == "es") return {"Pedales Bluetooth MIDI cercanos", "Buscando…", "Cancelar"};
    if (language == "it") return {"Pedali Bluetooth MIDI vicini", "Ricerca…", "Annulla"};
    return {"Bluetooth MIDI pedals nearby", "Searching…", "Cancel"};
}

}  // namespace

BleMidiChooser::BleMidiChooser(Gtk::Window* parent, const std::string& language,
                               std::function<void(std::optional<BleMidiCandidate>)> done)
    // A header bar: the title shows on any desktop, with Cancel beside it.
    : Gtk::Dialog(textsFor(language).title, Gtk::DIALOG_MODAL | Gtk::DIALOG_USE_HEADER_BAR),
      _done(std::move(done)) {
    // Looked up a second time because the base class needed the title before this body could run.
    const Texts texts = textsFor(language);
    set_name("ble_midi_chooser");
    if (parent) set_transient_for(*parent);
    set_default_size(380, 360);
    auto* cancel = add_button(texts.cancel, Gtk::RESPONSE_CANCEL);
    cancel->set_name("ble_midi_chooser_cancel");

    auto* box = get_content_area();
    box->set_spacing(12);
    box->set_border_width(16);
    auto* searching = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->start();
    searching->pack_start(*spinner, Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(texts.searching);
    label->set_name("ble_midi_chooser_searching");
    label->set_xalign(0);
    searching->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    box->pack_start(*searching, Gtk::PACK_SHRINK);

    _list.set_name("ble_midi_chooser_list");
    // Rows are activated, not selected: one click on a row is the choice.
    _list.set_selection_mode(Gtk::SELECTION_NONE);
    _list.set_activate_on_single_click(true);
    _list.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        // Row 1 stands for _shown[1]. The range check makes a null row or an index without a
        // candidate do nothing.
        const int index = row ? row->get_index() : -1;
        if (index >= 0 && index < static_cast<int>(_shown.size())) finish(_shown[static_cast<std::size_t>(index)]);
    });
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    // Without sideways scrolling a long name has to be shortened, which the ellipsis on the name
    // label does.
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_shadow_type(Gtk::SHADOW_IN);
    scroll->add(_list);
    box->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);

    // The response id does not matter: Cancel and closing the window both answer with no pick.
    signal_response().connect([this](int) { finish(std::nullopt); });
    show_all();
}

void BleMidiChooser::show(const std::vector<BleMidiCandidate>& candidates) {
    // Rows already listed stay where they are; new pedals go at the end.
    for (const auto& candidate : candidates) {
        bool known = false;
        for (auto& shown : _shown) {
            if (shown.address == candidate.address) {
                known = true;
                // The address identifies a pedal, and its name may come later. A new name is
                // stored for the pick, while an empty one does not erase a known name.
                if (!candidate.name.empty()) shown.name = candidate.name;
            }
        }
        if (known) continue;
        _shown.push_back(candidate);
        auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
        row->set_name("ble_choice_" + candidate.address);
        auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        lines->set_border_width(8);
        // set_text: a name from the radio is never markup.
        auto* name = Gtk::make_managed<Gtk::Label>();
        // A pedal without a name shows its address on both lines.
        name->set_text(candidate.name.empty() ? candidate.address : candidate.name);
        name->set_xalign(0);
        name->set_ellipsize(Pango::ELLIPSIZE_END);
        name->set_max_width_chars(40);
        name->get_style_context()->add_class("heading");
        auto* address = Gtk::make_managed<Gtk::Label>();
        address->set_text(candidate.address);
        address->set_xalign(0);
        address->get_style_context()->add_class("dim-label");
        lines->pack_start(*name, Gtk::PACK_SHRINK);
        lines->pack_start(*address, Gtk::PACK_SHRINK);
        row->add(*lines);
        row->show_all();
        _list.append(*row);
    }
}

// Answers once: _done is emptied before anything else happens, so a response raised by hiding the
// dialog, or a second click, returns at the check above it. The callback runs last, from a local,
// when the dialog is already hidden.
void BleMidiChooser::finish(std::optional<BleMidiCandidate> pick) {
    if (!_done) return;
    auto done = std::move(_done);
    _done = nullptr;
    hide();
    done(std::move(pick));
}

}  // namespace bramet::plugins
