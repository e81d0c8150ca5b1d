#pragma once

// The editor of an own chord position, shown by the diagram sheet in place
// of the diagram: a large fretboard grid where taps set dots and open or
// muted strings, buttons that move the grid along the neck, a finger choice,
// and Delete (own shapes only), Cancel and Save. Keyboard: the arrow keys
// move a cell cursor on the grid, Space sets or clears a dot there. It
// stores nothing: Save hands the frets and fingers texts to the host. Main
// thread only.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "core/theme/theme_controller.hpp"
#include "features/viewer/presentation/chords/chord_shape_editor_state.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

class ShapeEditorGrid;

class ChordShapeEditor : public Gtk::Box {
public:
    struct Actions {
        std::function<void()> cancel;
        std::function<void(std::string frets, std::string fingers)> save;
        std::function<void()> remove;  // none: a new shape, no Delete
    };

    ChordShapeEditor(ThemeDataHolder& theme, const AppLocalizations& l10n, const ChordVoicing& start,
                     int stringCount, Actions actions);
    ~ChordShapeEditor() override;

    const ChordShapeEditorState& state() const { return _state; }
    ShapeEditorGrid& grid() { return *_grid; }
    // Where the grid's keyboard cursor rings a cell (row -1: above the strings), in the
    // grid's pixels: left, top, right, bottom.
    std::array<double, 4> cursorRingBounds(int string, int row) const;
    // Gives the keyboard to the grid.
    void focusGrid();
    // A tap at a point of the grid, in its pixels.
    void tapGrid(double x, double y);
    void shift(int delta);
    void selectFinger(int finger);
    Gtk::Button& saveButton() { return _save; }
    // Shows the state again (after the grid changed it from the keyboard).
    void refresh();

private:
    const AppLocalizations& _l10n;
    ChordShapeEditorState _state;
    Actions _actions;
    ShapeEditorGrid* _grid = nullptr;
    Gtk::Button _up;
    Gtk::Button _down;
    Gtk::Label _base;
    std::array<Gtk::ToggleButton, 5> _fingers;
    Gtk::Button _save;
    bool _syncing = false;
};

}  // namespace bramet
