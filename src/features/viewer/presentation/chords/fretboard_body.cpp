#include "features/viewer/presentation/chords/fretboard_body.hpp"

#include <atkmm/object.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include "core/presentation/widgets/progress_ring.hpp"

#include <gtkmm/stylecontext.h>

#include "core/theme/app_icon.hpp"
#include "features/songs/domain/utils/chords/custom_chord_shape_codec.hpp"
#include "features/viewer/presentation/chords/chord_shape_editor.hpp"
#include "features/viewer/presentation/chords/chord_texts.hpp"
#include "features/viewer/presentation/chords/chord_widgets.hpp"
#include "features/viewer/presentation/diagrams/chord_tiles.hpp"

namespace bramet {

namespace {

// Returns the widget it was given, so a margin can be set inside a pack_start call.
Gtk::Widget* spaced(Gtk::Widget* widget, int top) {
    widget->set_margin_top(top);
    return widget;
}

// Every string open: where a chord with no position starts.
ChordVoicing allOpen(int strings) {
    // Fret 0 is an open string and finger 0 means no finger; four strings give frets {0, 0, 0, 0}
    // and the same for fingers.
    return ChordVoicing{.frets = std::vector<int>(static_cast<std::size_t>(strings), 0),
                        .fingers = std::vector<int>(static_cast<std::size_t>(strings), 0)};
}

}  // namespace

FretboardBody::FretboardBody(ChordDiagramServices& services, ChordBodyInputs inputs, FrettedInstrument instrument,
                             int capo, std::optional<ChordVoicing> authored)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _services(services),
      _inputs(std::move(inputs)),
      _instrument(instrument),
      _capo(capo),
      _authored(std::move(authored)) {
    set_name("chord_fretboard_body");
    // An open shape editor stays as the user left it: positions or chord data arriving
    // meanwhile must not put back the shape it started from.
    _choicesConnection = _services.choices.state().signalChanged().connect(sigc::track_obj(
        [this](const ChordPositionChoices::Value&) {
            if (!_editing) rebuild();
        },
        *this));
    // Data loaded for another instrument is ignored, since the lookup here asks for _instrument
    // alone.
    _loadedConnection = _services.data.signalLoaded().connect(sigc::track_obj(
        [this](FrettedInstrument i) {
            if (i == _instrument && !_editing) rebuild();
        },
        *this));
    // Draws what is known now; while the shape data is still loading that is the spinner, which
    // the loaded signal later replaces.
    rebuild();
}

// Idle calls and store callbacks hold their own copy of the shared flag, so they can still read it
// after this object is gone and then leave `this` alone.
FretboardBody::~FretboardBody() {
    *_alive = false;
    _choicesConnection.disconnect();
    _loadedConnection.disconnect();
}

// The flag is read when the idle call runs, not when it is queued: the body may be destroyed in
// between, and fn usually captures `this`.
void FretboardBody::later(std::function<void()> fn) {
    Glib::signal_idle().connect_once([alive = _alive, fn = std::move(fn)] {
        if (*alive) fn();
    });
}

// The failure text goes with the drawing it was about. _deleted is kept, so cancelling an edit
// brings the Undo row back.
bool FretboardBody::leaveEditor() {
    if (!_editing) return false;
    _editing.reset();
    _failure.reset();
    rebuild();
    return true;
}

// Leaves _failure as it is: save's callback sets the reason just before calling this, and
// showEditor prints it above the editor.
void FretboardBody::startEdit(Edit edit) {
    _editing = std::move(edit);
    rebuild();
}

void FretboardBody::save(const std::string& frets, const std::string& fingers) {
    auto edit = std::move(_editing);
    // Moving from an optional leaves it engaged, so without this reset the rebuild below would
    // open the editor again on a moved-from shape.
    _editing.reset();
    _deleted.reset();
    _failure.reset();
    std::string chord = _inputs.chord.toString();
    // A shape the store refused comes back in the editor as drawn, with the reason.
    auto done = [this, alive = _alive, edit, frets, fingers](Outcome<std::monostate> written) {
        // On success nothing is left to do, as the view was already rebuilt. The flag has to be
        // tested before any member is touched.
        if (written.ok() || !*alive) return;
        // Copying the old edit keeps its `shape`, so a second try at saving an existing shape is
        // again an update and does not add a duplicate. If the fret text does not parse, the
        // editor starts from the edit's earlier start.
        Edit again = edit ? *edit : Edit{};
        if (auto parsed = CustomChordShapeCodec::parseFrets(frets)) {
            again.start = CustomChordShapeCodec::voicingOf(*parsed, CustomChordShapeCodec::parseFingers(fingers, parsed->size()));
        }
        _failure = chord_texts::shapeNotSaved;
        startEdit(std::move(again));
    };
    // An edit that carries a shape replaces that stored shape; a drawing begun from a position or
    // from open strings has none and is added under the chord's text.
    if (edit && edit->shape) {
        _services.choices.updateShape(_instrument, *edit->shape, frets, fingers, std::move(done));
    } else {
        _services.choices.addShape(_instrument, chord, frets, fingers, std::move(done));
    }
    rebuild();
}

void FretboardBody::removeEdited() {
    if (!_editing || !_editing->shape) return;
    // Copied because the reset on the next line destroys the optional this shape lives in.
    auto shape = *_editing->shape;
    _editing.reset();
    // Set before deleteShape is called, so that a rebuild set off by the choices changing already
    // shows Undo, and a failure reported during the call can still clear it.
    _deleted = shape;
    _failure.reset();
    _services.choices.deleteShape(_instrument, shape, [this, alive = _alive](Outcome<std::monostate> written) {
        if (written.ok() || !*alive) return;
        // The shape is still there (the choices put it back): no Undo for a delete that did not happen.
        _deleted.reset();
        _failure = chord_texts::shapeNotDeleted;
        rebuild();
    });
    rebuild();
}

// The shape is copied out before the reset: the callback needs it to bring the row back if the
// restore fails.
void FretboardBody::undo() {
    if (!_deleted) return;
    auto shape = *_deleted;
    _deleted.reset();
    _failure.reset();
    _services.choices.restoreShape(_instrument, shape, [this, alive = _alive, shape](Outcome<std::monostate> written) {
        if (written.ok() || !*alive) return;
        // The Undo row stays, so the user can try again.
        _deleted = shape;
        _failure = chord_texts::shapeNotRestored;
        rebuild();
    });
    rebuild();
}

// Needs _failure to be set, which both callers test first. The label is made anew each time
// because rebuild destroys the previous one.
Gtk::Widget* FretboardBody::failureLine() {
    auto* label = Gtk::make_managed<Gtk::Label>(pick(_services.messages.current(), *_failure));
    label->set_name("chord_shape_failure");
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->get_style_context()->add_class("bramet-error-text");
    label->set_margin_top(12);
    return label;
}

void FretboardBody::showEditor() {
    const auto* data = _services.data.ready(_instrument);
    // Until the data is ready the string count comes from the instrument: 4 for the ukulele,
    // otherwise 6.
    int strings = data ? data->stringCount(_instrument) : (_instrument == FrettedInstrument::ukulele ? 4 : 6);
    ChordShapeEditor::Actions actions{
        .cancel = [this] { later([this] { leaveEditor(); }); },
        .save = [this](std::string frets, std::string fingers) {
            later([this, frets, fingers] { save(frets, fingers); });
        }};
    // Delete is offered just for a stored shape; a new drawing has nothing to remove.
    if (_editing->shape) actions.remove = [this] { later([this] { removeEdited(); }); };
    if (_failure) pack_start(*failureLine(), Gtk::PACK_SHRINK);
    _editor = Gtk::make_managed<ChordShapeEditor>(_services.theme, _services.messages.current(), _editing->start,
                                                  strings, std::move(actions));
    pack_start(*_editor, Gtk::PACK_SHRINK);
    show_all();
    // Focus comes last, when the editor is packed and shown.
    _editor->focusGrid();
}

// Removing a managed child destroys it, so _editor would dangle if it were not cleared here. For
// the same reason a handler of one of these children should not call this directly but through
// later().
void FretboardBody::rebuild() {
    for (auto* child : get_children()) remove(*child);
    _editor = nullptr;
    if (_editing) return showEditor();
    const auto& l10n = _services.messages.current();
    std::string chordText = _inputs.chord.toString();
    const auto* found = _services.voicings.lookup({_authored, chordText, _instrument});
    // A null result means there is no answer yet or the load failed; an answer without positions
    // is handled further down.
    if (!found) {
        if (_services.data.failed(_instrument)) {
            auto* label = Gtk::make_managed<Gtk::Label>(pick(l10n, chord_texts::loadFailed));
            label->set_name("chord_load_failed");
            label->set_margin_top(24);
            label->set_margin_bottom(24);
            pack_start(*label, Gtk::PACK_SHRINK);
        } else {
            auto* spinner = Gtk::make_managed<ProgressRing>();
            spinner->set_margin_top(32);
            spinner->set_margin_bottom(32);
            spinner->start();
            pack_start(*spinner, Gtk::PACK_SHRINK);
        }
        show_all();
        return;
    }
    const auto* data = _services.data.ready(_instrument);
    int strings = data ? data->stringCount(_instrument) : 6;
    const auto& match = *found;
    if (!match || match->voicings.empty()) {
        _shown = -1;
        pack_start(*spaced(makeNotice(pick(l10n, chord_texts::noFretboardShape)), 16), Gtk::PACK_SHRINK);
        auto* draw = Gtk::make_managed<Gtk::Button>(pick(l10n, chord_texts::drawYourOwn));
        draw->set_name("chord_draw_own");
        draw->set_image(*Gtk::make_managed<AppIcon>("add", 18));
        draw->set_always_show_image(true);
        draw->set_halign(Gtk::ALIGN_CENTER);
        // The empty second member marks a new shape, so save will add it.
        draw->signal_clicked().connect([this, strings] { later([this, strings] { startEdit({allOpen(strings), {}}); }); });
        pack_start(*spaced(draw, 8), Gtk::PACK_SHRINK);
        pack_start(*makePianoBody(_services, _inputs), Gtk::PACK_SHRINK);
        show_all();
        return;
    }
    auto choices = _services.choices.choicesFor(_instrument);
    int count = static_cast<int>(match->voicings.size());
    // The empty case has returned above, so count is at least 1 and the clamp bounds are in order.
    // With 3 positions, an index of -1 becomes 0 and 5 becomes 2.
    int index = std::clamp(choices.indexIn(*match, _inputs.chord), 0, count - 1);
    _shown = index;
    const auto& voicing = match->voicings[static_cast<std::size_t>(index)];
    std::optional<CustomChordShape> custom;
    // The match knows just the id of an own shape; editing and deleting need the whole record,
    // found under the chord's key. Without a key, an entry or an equal id, `custom` stays empty
    // and no Edit button appears.
    if (auto id = match->shapeIdAt(index)) {
        auto key = ChordPositionChoices::keyFor(chordText);
        if (auto it = key ? choices.shapes.find(*key) : choices.shapes.end(); it != choices.shapes.end()) {
            for (const auto& s : it->second) {
                if (s.id == *id) custom = s;
            }
        }
    }

    auto* area = Gtk::make_managed<DiagramArea>(_services.theme, fretboardBox(voicing, _capo, strings, 1.6));
    // The drawing holds no text a screen reader could read, so the position is spelled out in its
    // name.
    area->get_accessible()->set_name(chord_texts::fretboardLabel(l10n, _inputs.name, voicing.spokenForm()));
    pack_start(*spaced(area, 16), Gtk::PACK_SHRINK);
    int own = static_cast<int>(match->customShapeIds.size());
    // The pick handler keeps its own copy of the match, so it does not depend on what `found`
    // points to once this call is over. Drawing from here starts at the shown voicing but carries
    // no shape, so the shown position is kept and a new one is added.
    auto* selector = makePositionSelector(
        l10n, count, own, index,
        [this, alive = _alive, m = *match, chordText](int i) {
            if (!*alive) return;
            _deleted.reset();
            _failure.reset();
            _services.choices.choose(_instrument, chordText, m, i);
            rebuild();
        },
        [this, alive = _alive, voicing] {
            if (*alive) startEdit({voicing, {}});
        });
    pack_start(*spaced(selector, 16), Gtk::PACK_SHRINK);
    auto* compact = Gtk::make_managed<Gtk::Label>();
    compact->set_name("chord_compact_form");
    // Pango counts letter spacing in 1024ths of a point, so 2048 is 2 points.
    compact->set_markup("<span font_family=\"JetBrains Mono\" letter_spacing=\"2048\">" +
                        Glib::Markup::escape_text(voicing.compactForm()) + "</span>");
    compact->set_selectable(true);
    pack_start(*spaced(compact, 16), Gtk::PACK_SHRINK);

    if (custom) {
        pack_start(*spaced(makeNotice(pick(l10n, chord_texts::ownShape)), 8), Gtk::PACK_SHRINK);
        auto* edit = Gtk::make_managed<Gtk::Button>(pick(l10n, chord_texts::edit));
        edit->set_name("chord_edit_own");
        edit->set_image(*Gtk::make_managed<AppIcon>("edit", 18));
        edit->set_always_show_image(true);
        edit->set_halign(Gtk::ALIGN_CENTER);
        // Passing the stored shape along is what makes save update it and the editor offer Delete.
        edit->signal_clicked().connect([this, voicing, shape = *custom] {
            later([this, voicing, shape] { startEdit({voicing, shape}); });
        });
        pack_start(*spaced(edit, 8), Gtk::PACK_SHRINK);
    }
    if (_failure) pack_start(*failureLine(), Gtk::PACK_SHRINK);
    if (_deleted) {
        auto* row = makeUndoRow(pick(l10n, chord_texts::positionDeleted), pick(l10n, chord_texts::undo),
                                [this] { later([this] { undo(); }); });
        pack_start(*spaced(row, 8), Gtk::PACK_SHRINK);
    }
    if (match->hasAuthored && index == 0) {
        pack_start(*spaced(makeNotice(pick(l10n, chord_texts::songShape)), 8), Gtk::PACK_SHRINK);
    }
    if (_capo > 0) pack_start(*spaced(makeNotice(chord_texts::capoNotice(l10n, _capo)), 8), Gtk::PACK_SHRINK);
    bool songShape = match->hasAuthored && index == 0;
    // These notices explain how the data's position differs from the chord asked for, so they are
    // left out for the user's own shape and the song's.
    if (!custom && !songShape) {
        if (match->usedSuffix != match->requestedSuffix) {
            // The suffix "major" is not written out: root G with "major" reads "G", while another
            // suffix is appended as it is.
            std::string shown = match->root + (match->usedSuffix == "major" ? std::string() : match->usedSuffix);
            pack_start(*spaced(makeNotice(chord_texts::simplifiedNotice(l10n, _inputs.name, shown)), 8),
                       Gtk::PACK_SHRINK);
        }
        if (match->droppedBass) {
            pack_start(*spaced(makeNotice(chord_texts::droppedBassNotice(l10n, *match->droppedBass)), 8),
                       Gtk::PACK_SHRINK);
        }
    }
    show_all();
}

}  // namespace bramet
