#pragma once

// A label of the library-online card that measures itself from one
// layout of its text on a single line. A plain label lays its text out
// again for each size it is asked about, also at its narrowest (where a
// wrapping one breaks the text at every place it could, shaping the rest of
// it again at each break): a card with a few labels cost the page's first
// frame more than all the rows below it. A wrapping one asks for
// `minimumChars` average characters at least, one that ellipsizes for "…";
// both ask for their text's width at most. A width the text fits on takes
// one line, and only a narrower one lays a wrapping text out again. It
// draws, wraps, ellipsizes, is read out and is styled as a label does.
// Main thread only.

#include <optional>
#include <string>

#include <gtkmm/label.h>

namespace bramet {

class LibraryCardLabel : public Gtk::Label {
public:
    LibraryCardLabel(const std::string& text, int minimumChars);

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void on_style_updated() override;

private:
    struct Measure {
        int minimum = 0;
        int natural = 0;
        int unwrappedHeight = 0;
    };
    const Measure& measure() const;

    int _minimumChars;
    mutable std::optional<Measure> _measure;
    // What was measured: the text and how it is fitted.
    mutable std::string _measured;
};

}  // namespace bramet
