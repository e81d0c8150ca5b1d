#pragma once

// A wrapping label of the library-online card that measures itself from
// one layout of its text on a single line. A plain wrapping label lays its
// text out again for each size it is asked about, once at its narrowest
// (breaking it at every place it could, shaping the rest of the text again
// at each break): a card with a few labels cost the page's first frame more
// than all the rows below it. This one asks for `minimumChars` average
// characters at least and for its text's width at most; a width the text
// fits on takes one line, and only a narrower one lays the text out again.
// It draws, wraps, is read out and is styled as a label does. Main thread
// only.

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
        std::string fontKey;
    };
    const Measure& measure() const;

    int _minimumChars;
    mutable std::optional<Measure> _measure;
    // The text measured: a new text is measured again.
    mutable std::string _measured;
};

}  // namespace bramet
