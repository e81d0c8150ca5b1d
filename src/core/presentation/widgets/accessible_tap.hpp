#pragma once

// AccessibleTap: makes a small drawn piece of the screen (a selection disc,
// a chip) a real button for the keyboard and assistive technology: it takes
// focus and draws an 8 px rounded 2 px ring in the primary colour while it
// has it; Enter (the main one, not the keypad's) or Space runs the action
// once per press, however long the key is held; a click anywhere on it runs
// the action; screen readers see one enabled button with the label, the hint
// and the selected state, activated by the same action. Main thread only.

#include <glibmm/extraclassinit.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturemultipress.h>

#include <functional>
#include <set>
#include <string>

namespace bramet {

// The class hook (its accessible type) must run before the GType is made: it is the first base.
class AccessibleTap : public Glib::ExtraClassInit, public Gtk::EventBox {
public:
    struct Semantics {
        std::string label;
        std::string hint;  // empty: none
        bool selected = false;
    };

    AccessibleTap(Gtk::Widget& child, std::function<void()> onTap, Semantics semantics);

    void setSemantics(const Semantics& semantics);
    const Semantics& semantics() const { return _semantics; }
    // What a click, a key or an assistive activation runs.
    void tap();

protected:
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_key_release_event(GdkEventKey* event) override;
    bool on_focus_out_event(GdkEventFocus* event) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    std::function<void()> _onTap;
    Semantics _semantics;
    Glib::RefPtr<Gtk::GestureMultiPress> _press;
    std::set<guint> _held;  // keys down now: a press while held is the key repeating
};

}  // namespace bramet
