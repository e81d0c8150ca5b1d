/*
 * Builds the widgets the chord sheet shows besides the fretboard: a keyboard drawing, a bass box
 * that falls back to that keyboard, and the row of position chips. The keyboard and the chips are
 * built once from their arguments, while BassBody listens to the shared root-only flag and
 * replaces its children when it changes. Clicks that lead to a rebuild are put off to an idle
 * callback, because the clicked widget is among those replaced.
 */
#include "features/viewer/presentation/chords/chord_sheet_bodies.hpp"

#include <atkmm/object.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/togglebutton.h>

#include "core/text/text.hpp"
#include "core/theme/app_icon.hpp"
#include "features/songs/domain/utils/chords/bass_box.hpp"
#include "features/songs/domain/utils/chords/chord_quality.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/viewer/presentation/chords/chord_texts.hpp"
#include "features/viewer/presentation/chords/chord_widgets.hpp"
#include "features/viewer/presentation/diagrams/chord_tiles.hpp"

namespace bramet {

namespace {

std::string notesText(const ChordBodyInputs& in) { return in.notes ? text::join(*in.notes, ", ") : std::string(); }

Gtk::Label* plainText(const std::string& text, const std::string& name) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_name(name);
    label->set_line_wrap(true);
    label->set_margin_top(24);
    label->set_margin_bottom(24);
    return label;
}

}  // namespace

Gtk::Widget* makePianoBody(ChordDiagramServices& services, const ChordBodyInputs& in) {
    const auto& l10n = services.messages.current();
    auto quality = ChordQuality::resolveIntervals(in.chord);
    auto root = ChordTransposer::getPitchClass(in.chord.root);
    // Both the intervals and the root's pitch class are needed to place the notes, so failing
    // either gives a plain sentence instead of a drawing.
    if (!quality || !root) return plainText(pick(l10n, chord_texts::unknownType), "chord_unknown_type");
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    body->set_name("chord_piano_body");
    auto* area = Gtk::make_managed<DiagramArea>(services.theme,
                                                pianoBox(*root, quality->intervals, slashBassOf(in.chord), 1.7));
    area->get_accessible()->set_name(chord_texts::notesLabel(l10n, in.name, notesText(in)));
    // A three-octave keyboard may be wider than a narrow sheet.
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // Only the width may scroll; the height follows the drawing. The natural sizes passed on below
    // let the keyboard show whole when there is room.
    scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroller->set_propagate_natural_width(true);
    scroller->set_propagate_natural_height(true);
    scroller->set_halign(Gtk::ALIGN_CENTER);
    scroller->add(*area);
    scroller->set_margin_top(16);
    body->pack_start(*scroller, Gtk::PACK_SHRINK);
    // A resolved suffix unlike the chord's own means another quality was drawn, and the notice
    // names it. The suffix "major" is left out of that name, so root C reads "C", not "Cmajor".
    if (quality->suffix != ChordQuality::suffixOf(in.chord)) {
        std::string shown = in.chord.root + (quality->suffix == "major" ? std::string() : quality->suffix);
        auto* notice = makeNotice(chord_texts::simplifiedNotice(l10n, in.name, shown));
        notice->set_margin_top(8);
        body->pack_start(*notice, Gtk::PACK_SHRINK);
    }
    return body;
}

BassBody::BassBody(ChordDiagramServices& services, ChordBodyInputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _services(services), _inputs(std::move(inputs)) {
    set_name("chord_bass_body");
    _rootOnlyConnection = _services.rootOnly.state().signalChanged().connect(
        sigc::track_obj([this](bool) { rebuild(); }, *this));
    rebuild();
}

// Clearing the flag matters for an idle callback still queued by the toggle button: it holds a
// shared copy of the flag and must not touch this body any more.
BassBody::~BassBody() {
    *_alive = false;
    _rootOnlyConnection.disconnect();
}

// Starts from an empty box, as the flag decides the drawing as well as the button's text and icon.
// get_children() returns a separate list, so removing inside the loop does not disturb it. New
// children start hidden, hence show_all() on both ways out.
void BassBody::rebuild() {
    for (auto* child : get_children()) remove(*child);
    const auto& l10n = _services.messages.current();
    bool rootOnly = _services.rootOnly.value();
    auto box = BassBox::of(_inputs.chord, _inputs.name, rootOnly);
    if (!box) {
        pack_start(*makePianoBody(_services, _inputs), Gtk::PACK_SHRINK);
        show_all();
        return;
    }
    auto* area = Gtk::make_managed<DiagramArea>(_services.theme, bassBox(*box, 1.6));
    area->set_margin_top(16);
    area->get_accessible()->set_name(chord_texts::notesLabel(l10n, _inputs.name, notesText(_inputs)));
    pack_start(*area, Gtk::PACK_SHRINK);
    // The button names the state a click leads to, not the current one: with root-only on, it
    // offers the whole arpeggio.
    auto* toggle = Gtk::make_managed<Gtk::Button>(pick(l10n, rootOnly ? chord_texts::wholeArpeggio : chord_texts::onlyTheNote));
    toggle->set_name("chord_sheet_bass_root_only");
    toggle->set_image(*Gtk::make_managed<AppIcon>(rootOnly ? "scatter_plot" : "adjust", 18));
    toggle->set_always_show_image(true);
    toggle->set_relief(Gtk::RELIEF_NONE);
    toggle->set_halign(Gtk::ALIGN_CENTER);
    toggle->set_margin_top(16);
    toggle->signal_clicked().connect([this] {
        // The toggle rebuilds this very body: leave the click first.
        Glib::signal_idle().connect_once([this, alive = _alive] {
            if (*alive) _services.rootOnly.toggle();
        });
    });
    pack_start(*toggle, Gtk::PACK_SHRINK);
    show_all();
}

std::vector<std::string> positionChipTexts(const AppLocalizations& l10n, int positions, int own) {
    std::vector<std::string> out;
    int data = positions - own;
    for (int i = 0; i < positions; ++i) {
        // With 5 positions of which 2 are own, data is 3: i = 2 gives "Shape 3" and i = 3 gives
        // "Yours 1".
        out.push_back(i < data ? pick(l10n, chord_texts::shape) + std::to_string(i + 1)
                               : pick(l10n, chord_texts::yours) + std::to_string(i - data + 1));
    }
    return out;
}

Gtk::Widget* makePositionSelector(const AppLocalizations& l10n, int positions, int own, int selected,
                                  std::function<void(int)> onSelect, std::function<void()> onAdd) {
    auto* chips = Gtk::make_managed<Gtk::FlowBox>();
    chips->set_name("chord_positions");
    chips->set_selection_mode(Gtk::SELECTION_NONE);
    // Filling the sheet's width, so the chips wrap only where they must.
    chips->set_halign(Gtk::ALIGN_FILL);
    chips->set_hexpand(true);
    chips->set_min_children_per_line(1);
    chips->set_column_spacing(8);
    chips->set_row_spacing(8);
    chips->set_max_children_per_line(12);
    chips->set_homogeneous(false);
    auto texts = positionChipTexts(l10n, positions, own);
    // One callback shared by the chips and their queued idle calls, so it lives until the last of
    // these is gone, even after the chips are destroyed.
    auto select = std::make_shared<std::function<void(int)>>(std::move(onSelect));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto* chip = Gtk::make_managed<Gtk::ToggleButton>(texts[i]);
        chip->set_name("chord_position_" + std::to_string(i + 1));
        chip->set_active(static_cast<int>(i) == selected);
        int index = static_cast<int>(i);
        // A click on the selected chip has already switched it off, so it is switched on again.
        // That sends a second click signal, which ends there because the chip is then active.
        chip->signal_clicked().connect([chip, select, index, selected] {
            // The chip shown stays selected.
            if (index == selected) return chip->set_active(true);
            // Selecting rebuilds the body that holds this chip: leave the click first.
            Glib::signal_idle().connect_once([select, index] { (*select)(index); });
        });
        chips->add(*chip);
    }
    auto* add = Gtk::make_managed<Gtk::Button>();
    add->set_name("chord_position_add");
    add->add(*Gtk::make_managed<AppIcon>("add", 18));
    add->set_tooltip_text(pick(l10n, chord_texts::drawYourOwn));
    add->get_accessible()->set_name(pick(l10n, chord_texts::drawYourOwn));
    // The idle call gets its own copy of onAdd, so it does not depend on this button still
    // existing.
    add->signal_clicked().connect([onAdd = std::move(onAdd)] { Glib::signal_idle().connect_once(onAdd); });
    chips->add(*add);
    return chips;
}

}  // namespace bramet
