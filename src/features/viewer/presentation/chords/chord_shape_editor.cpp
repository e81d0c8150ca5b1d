/*
 * Shows a chord shape on a fretboard that can be edited by tap, keyboard and buttons, and hands
 * the result to the caller as frets and fingers text. The editor owns the one state object and the
 * grid works on it by reference. An edit changes that state first, then the editor's refresh
 * brings buttons, fret label and grid back in line with it. Nothing is stored here: saving,
 * cancelling and deleting leave through the caller's actions.
 */
#include "features/viewer/presentation/chords/chord_shape_editor.hpp"

#include <atkmm/object.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/gesturemultipress.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/theme/app_icon.hpp"
#include "features/viewer/presentation/chords/chord_texts.hpp"
#include "features/viewer/presentation/chords/chord_widgets.hpp"
#include "features/viewer/presentation/diagrams/chord_tiles.hpp"
#include "features/viewer/presentation/paint/sheet_theme.hpp"

namespace bramet {

// The editor's grid: the drawing, taps on it, and a cell cursor for the
// keyboard (row -1 is the line above the strings: open or muted).
class ShapeEditorGrid : public DiagramArea {
public:
    // Begins with an empty box, so the grid has no useful size until its first refresh.
    ShapeEditorGrid(ThemeDataHolder& theme, ChordShapeEditor& editor, ChordShapeEditorState& state)
        : DiagramArea(theme, LayoutBox{}), _theme(theme), _editor(editor), _state(state) {
        set_name("chord_editor_grid");
        // Key presses reach only a widget that can hold the focus; without this the cell cursor
        // could not be used.
        set_can_focus(true);
        add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
        _tap = Gtk::GestureMultiPress::create(*this);
        _tap->set_button(GDK_BUTTON_PRIMARY);
        _tap->signal_released().connect([this](int, double x, double y) {
            // A tap also takes the focus, so the arrow keys work right after it. The gesture
            // reports widget pixels while the state expects drawing pixels: with a drawing 200
            // wide in an allocation of 300, originX is 50 and a tap at x 80 becomes 30.
            grab_focus();
            _editor.tapGrid(x - originX(), y - originY());
        });
    }

    // The keyboard cursor's ring around a cell (row -1: the line above the strings), in the
    // widget's pixels: left, top, right, bottom, line included.
    std::array<double, 4> ringBounds(int string, int row) const {
        const double s = ChordShapeEditorState::stringSpacing(), f = ChordShapeEditorState::rowHeight();
        const double x = originX() + _state.leftMargin() + string * s;
        // A cell's centre lies half a row below its top edge, so row 2 is centred 2.5 row heights
        // under the top margin. Row -1 has no cell and gets a fixed distance above that margin.
        const double y = originY() + (row < 0 ? ChordShapeEditorState::topMargin() - 0.62 * f
                                              : ChordShapeEditorState::topMargin() + (row + 0.5) * f);
        // A stroke lies half on each side of its path, hence half the line width on top. With a
        // string spacing of 20 the reach is 12.4 + 1 = 13.4.
        const double reach = kRingRadius * s + kRingLine / 2;
        return {x - reach, y - reach, x + reach, y + reach};
    }

    // Takes box, size, cursor and accessible name anew from the state. The box must be set first,
    // as the size request is computed from it.
    void refresh() {
        setBox(fretboardBox(_state.voicing(), 0, _state.stringCount(), ChordShapeEditorState::kScale, _state.rows()));
        // The diagram's side margins are narrower than the ring around an outer string:
        // room on every side keeps the whole ring on screen.
        const int room = static_cast<int>(std::ceil(kRingRadius * ChordShapeEditorState::stringSpacing() + kRingLine));
        // The room counts twice, once for each side. At a string spacing of 20 it is 14.4 rounded
        // up to 15, so the request grows by 30 both ways.
        set_size_request(static_cast<int>(std::ceil(box().width)) + 2 * room,
                         static_cast<int>(std::ceil(box().height)) + 2 * room);
        // An edit may leave fewer rows than before; the cursor then moves up to the last one. The
        // minimum leaves row -1 untouched.
        _cursorRow = std::min(_cursorRow, _state.rows() - 1);
        // The drawing offers a screen reader no text, so the current frets serve as its name and
        // follow each edit.
        get_accessible()->set_name(_state.fretsText());
        queue_draw();
    }

protected:
    // Arrow keys are consumed even at the edge of the grid, where the cursor just stays put, so
    // they do not move the focus to another widget. Keys not handled here, such as Tab, go to the
    // base class.
    bool on_key_press_event(GdkEventKey* event) override {
        switch (event->keyval) {
            case GDK_KEY_Left: _cursorString = std::max(0, _cursorString - 1); break;
            case GDK_KEY_Right: _cursorString = std::min(_state.stringCount() - 1, _cursorString + 1); break;
            case GDK_KEY_Up: _cursorRow = std::max(-1, _cursorRow - 1); break;
            case GDK_KEY_Down: _cursorRow = std::min(_state.rows() - 1, _cursorRow + 1); break;
            case GDK_KEY_space:
            case GDK_KEY_KP_Space:
                if (_cursorRow < 0) {
                    _state.toggleOpen(_cursorString);
                } else {
                    _state.toggleCell(_cursorString, _cursorRow);
                }
                // The editor's refresh is needed, not just the grid's, because the Save button and
                // the fret label depend on the shape too. It ends in this grid's refresh, which
                // queues the redraw, so returning early is enough.
                _editor.refresh();
                return true;
            default: return DiagramArea::on_key_press_event(event);
        }
        queue_draw();
        return true;
    }

    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        // The diagram is painted first so that the ring lies on top of it.
        DiagramArea::on_draw(cr);
        if (!has_focus()) return true;
        auto theme = _theme.get();
        // The holder may have no theme to give; the light palette then stands in.
        auto palette = theme ? sheetPaletteOf(*theme) : SheetPalette::light();
        const auto& c = palette[ColorRole::primary];
        const auto ring = ringBounds(_cursorString, _cursorRow);
        cr->set_source_rgb(c.r, c.g, c.b);
        cr->set_line_width(kRingLine);
        // The midpoint of the bounds is the cell's centre again, since both sides reach equally
        // far. The radius leaves out the half line width, which the stroke adds by itself.
        cr->arc((ring[0] + ring[2]) / 2, (ring[1] + ring[3]) / 2, kRingRadius * ChordShapeEditorState::stringSpacing(), 0,
                2 * M_PI);
        cr->stroke();
        return true;
    }

private:
    static constexpr double kRingRadius = 0.62;  // of the string spacing
    static constexpr double kRingLine = 2;

    // The drawing is centred in the allocation.
    double originX() const { return std::max(0.0, (get_allocated_width() - box().width) / 2); }
    // Taps, ring and drawing have to agree on this offset. The floor of 0 applies when the
    // allocation is smaller than the drawing.
    double originY() const { return std::max(0.0, (get_allocated_height() - box().height) / 2); }

    ThemeDataHolder& _theme;
    ChordShapeEditor& _editor;
    // Belongs to the editor, whose managed child this grid is.
    ChordShapeEditorState& _state;
    // Kept as a member because the gesture ends with its last reference, and taps would end with
    // it.
    Glib::RefPtr<Gtk::GestureMultiPress> _tap;
    int _cursorString = 0;
    int _cursorRow = 0;
};

namespace {

// An icon has no text of its own, so the tooltip doubles as the accessible name.
Gtk::Button* iconButton(Gtk::Button& button, const std::string& name, const std::string& glyph,
                        const std::string& tooltip) {
    button.set_name(name);
    auto* icon = Gtk::make_managed<AppIcon>(glyph, 20);
    button.add(*icon);
    button.set_tooltip_text(tooltip);
    button.get_accessible()->set_name(tooltip);
    return &button;
}

}  // namespace

// The result is in the grid's pixels, not in those of the whole editor.
std::array<double, 4> ChordShapeEditor::cursorRingBounds(int string, int row) const {
    return _grid->ringBounds(string, row);
}

ChordShapeEditor::ChordShapeEditor(ThemeDataHolder& theme, const AppLocalizations& l10n, const ChordVoicing& start,
                                   int stringCount, Actions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _l10n(l10n), _state(start, stringCount), _actions(std::move(actions)) {
    set_name("chord_shape_editor");
    set_margin_top(8);

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    auto* back = Gtk::make_managed<Gtk::Button>();
    iconButton(*back, "chord_editor_back", "arrow_back", pick(l10n, chord_texts::back));
    back->set_relief(Gtk::RELIEF_NONE);
    back->signal_clicked().connect([this] { _actions.cancel(); });
    auto* title = Gtk::make_managed<Gtk::Label>(pick(l10n, chord_texts::yourPosition));
    title->get_style_context()->add_class("title-medium");
    header->pack_start(*back, Gtk::PACK_SHRINK);
    header->pack_start(*title, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    auto* middle = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    middle->set_halign(Gtk::ALIGN_CENTER);
    middle->set_margin_top(16);
    auto* neck = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    neck->set_valign(Gtk::ALIGN_CENTER);
    iconButton(_up, "chord_editor_up", "arrow_upward", pick(l10n, chord_texts::towardsNut));
    iconButton(_down, "chord_editor_down", "arrow_downward", pick(l10n, chord_texts::towardsBridge));
    // Minus is towards the nut and plus towards the bridge, matching the two canShift checks in
    // refresh.
    _up.signal_clicked().connect([this] { shift(-1); });
    _down.signal_clicked().connect([this] { shift(+1); });
    _base.set_justify(Gtk::JUSTIFY_CENTER);
    _base.set_name("chord_editor_base");
    neck->pack_start(_up, Gtk::PACK_SHRINK);
    neck->pack_start(_base, Gtk::PACK_SHRINK);
    neck->pack_start(_down, Gtk::PACK_SHRINK);
    _grid = Gtk::make_managed<ShapeEditorGrid>(theme, *this, _state);
    middle->pack_start(*neck, Gtk::PACK_SHRINK);
    middle->pack_start(*_grid, Gtk::PACK_SHRINK);
    pack_start(*middle, Gtk::PACK_SHRINK);

    auto* hint = Gtk::make_managed<Gtk::Label>(pick(l10n, chord_texts::editorHint));
    hint->set_line_wrap(true);
    hint->set_justify(Gtk::JUSTIFY_CENTER);
    hint->set_margin_top(8);
    hint->get_style_context()->add_class("chord-notice");
    pack_start(*hint, Gtk::PACK_SHRINK);

    auto* fingerRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    fingerRow->set_halign(Gtk::ALIGN_CENTER);
    fingerRow->set_margin_top(16);
    fingerRow->pack_start(*Gtk::make_managed<Gtk::Label>(pick(l10n, chord_texts::finger)), Gtk::PACK_SHRINK);
    auto* segments = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    segments->get_style_context()->add_class("linked");
    // The index is the finger number, here and in refresh; 0 is shown as a dash.
    for (int i = 0; i < 5; ++i) {
        auto& b = _fingers[static_cast<std::size_t>(i)];
        b.set_label(i == 0 ? "–" : std::to_string(i));
        b.set_name("chord_editor_finger_" + std::to_string(i));
        b.signal_toggled().connect([this, i] {
            // Skips the signals that refresh causes itself. A real click ends in refresh, so the
            // state decides which button stays down, even if the click released the current one.
            if (_syncing) return;
            selectFinger(i);
        });
        segments->pack_start(b, Gtk::PACK_SHRINK);
    }
    fingerRow->pack_start(*segments, Gtk::PACK_SHRINK);
    pack_start(*fingerRow, Gtk::PACK_SHRINK);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    buttons->set_margin_top(24);
    // Deleting is optional and gets a button only when the caller supplies the action. The cancel
    // and save actions are called without such a check, so they must be set.
    if (_actions.remove) {
        auto* remove = Gtk::make_managed<Gtk::Button>(pick(l10n, chord_texts::deleteShape));
        remove->set_name("chord_editor_delete");
        remove->set_relief(Gtk::RELIEF_NONE);
        remove->set_image(*Gtk::make_managed<AppIcon>("delete", 18));
        remove->set_always_show_image(true);
        remove->signal_clicked().connect([this] { _actions.remove(); });
        buttons->pack_start(*remove, Gtk::PACK_SHRINK);
    }
    auto* cancel = Gtk::make_managed<Gtk::Button>(pick(l10n, chord_texts::cancel));
    cancel->set_name("chord_editor_cancel");
    cancel->set_relief(Gtk::RELIEF_NONE);
    cancel->signal_clicked().connect([this] { _actions.cancel(); });
    _save.set_label(pick(l10n, chord_texts::save));
    _save.set_name("chord_editor_save");
    _save.get_style_context()->add_class("suggested-action");
    _save.signal_clicked().connect([this] {
        // The texts are read at the click, so they include the latest edit.
        if (_state.canSave()) _actions.save(_state.fretsText(), _state.fingersText());
    });
    // Packing from the end runs right to left: Save sits at the outer edge and Cancel beside it.
    buttons->pack_end(_save, Gtk::PACK_SHRINK);
    buttons->pack_end(*cancel, Gtk::PACK_SHRINK);
    pack_start(*buttons, Gtk::PACK_SHRINK);

    // Must come after the grid and all buttons are built, as it touches each of them and gives the
    // grid its first size.
    refresh();
    show_all();
}

ChordShapeEditor::~ChordShapeEditor() = default;

void ChordShapeEditor::focusGrid() { _grid->grab_focus(); }

void ChordShapeEditor::tapGrid(double x, double y) {
    _state.tap(x, y);
    refresh();
}

void ChordShapeEditor::shift(int delta) {
    // A shift the state refuses changes nothing, so there is nothing to redraw.
    if (_state.shift(delta)) refresh();
}

void ChordShapeEditor::selectFinger(int finger) {
    _state.selectFinger(finger);
    refresh();
}

void ChordShapeEditor::refresh() {
    // set_active emits the toggled signal whenever a button changes. Going from finger 1 to 3
    // releases button 1 first; without the flag its handler would select finger 1 again and call
    // refresh in the middle of this loop.
    _syncing = true;
    for (int i = 0; i < 5; ++i) _fingers[static_cast<std::size_t>(i)].set_active(i == _state.selectedFinger());
    _syncing = false;
    _base.set_text(pick(_l10n, chord_texts::fret) + std::to_string(_state.base()));
    _up.set_sensitive(_state.canShiftTowardsNut());
    _down.set_sensitive(_state.canShiftTowardsBridge());
    _save.set_sensitive(_state.canSave());
    _grid->refresh();
}

}  // namespace bramet
