#pragma once

// Where a person stands in a settings body that is about to be built again:
// the focused control and how far each list was scrolled. A switch pressed
// with Space rebuilds its screen; without this the focus would fall out of
// the window and the list would jump back to its top. Main thread only.

#include <string>
#include <vector>

#include <gtkmm/widget.h>

namespace bramet {

class KeptPlace {
public:
    // Reads the place inside `body` (the body about to be replaced).
    static KeptPlace of(Gtk::Widget& body);
    // Puts it back into `body` (the new one, shown): the focus now, the
    // scroll offsets once the lists have their sizes.
    void restore(Gtk::Widget& body) const;

    // The focused control's nearest named widget and the child path below it (tests).
    const std::string& anchor() const { return _anchor; }

private:
    void restoreFocus(Gtk::Widget& body) const;

    std::string _anchor;
    std::vector<int> _path;
    std::vector<double> _scrolls;
};

}  // namespace bramet
