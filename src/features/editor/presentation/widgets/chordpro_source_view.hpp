#pragma once

// The editor's text field: a GtkSourceView (wrapped as a Gtk::TextView) on a
// version's ChordProHighlightController, in a 16 px monospace font with
// room for the toolbar below the caret, its hint drawn while the text is
// empty, and no line wrapping in visual mode (chord lines must keep their
// columns). Main thread only.

#include <functional>
#include <string>

#include <gtkmm/textview.h>

#include "features/editor/presentation/widgets/chordpro_highlight_controller.hpp"

namespace bramet {

class ChordProSourceView : public Gtk::TextView {
public:
    explicit ChordProSourceView(ChordProHighlightController& controller);

    ChordProHighlightController& controller() { return _controller; }

    void setHint(std::string hint);
    // Wrapping and the hint's strength follow the mode.
    void applyMode(EditMode mode);

private:
    bool drawHint(const Cairo::RefPtr<Cairo::Context>& cr);

    ChordProHighlightController& _controller;
    std::string _hint;
};

}  // namespace bramet
