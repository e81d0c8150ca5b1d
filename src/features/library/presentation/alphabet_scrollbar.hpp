#pragma once

// The letter rail at the right edge of the library list, drawn with cairo:
// a column of 20 px cells that a tap or a vertical drag runs along. Letters
// without rows are greyed and skipped; the cell under the finger is marked
// while the gesture lasts. Screen readers see each cell as a button
// (alphabet_scrollbar_accessible.hpp). Main thread only.

#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>

#include <string>

#include "features/library/presentation/alphabet_rail.hpp"

namespace bramet {

class AlphabetScrollbar : public Gtk::DrawingArea {
public:
    AlphabetScrollbar(std::vector<std::string> letters, AlphabetRail::Actions actions);

    AlphabetRail& rail() { return _rail; }
    void setActiveLetters(std::set<std::string> active);
    void setLetters(std::vector<std::string> letters);
    void setLocaleName(std::string localeName);
    const std::string& localeName() const { return _localeName; }

    // Where a cell is drawn, in widget pixels (the column scaled to fit).
    Gdk::Rectangle cellBox(std::size_t index) const;
    // A screen reader's activation of a cell; false for an inactive one.
    bool activateCell(std::size_t index);

    // Unscaled column position of a widget y.
    double columnY(double widgetY) const;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;

private:
    void updateAccessibleName();

    AlphabetRail _rail;
    std::string _localeName = "en";
    Glib::RefPtr<Gtk::GestureDrag> _drag;
};

}  // namespace bramet
