#pragma once

// A label of the library-online card that measures and paints itself from
// one layout of its own. A plain label lays its text out again for each
// size it is asked about, also at its narrowest (where a wrapping one breaks
// the text at every place it could, shaping the rest of it again at each
// break), and once more for its allocation: a card with a few labels cost
// the page's first frame more than all the rows below it. This one shapes
// its text once on a single line, which gives its widths and, where the
// text fits, its height and what it paints; only a narrower width than the
// text's lays a wrapping or ellipsizing text out again, once per width. A
// wrapping one asks for `minimumChars` average characters at least, one
// that ellipsizes for "…"; both ask for their text's width at most. It
// wraps, ellipsizes, aligns and justifies as a label does, in the colour
// and font its style gives a label, and is read out as one. It may lead
// with an icon of the theme in its colour, as a row of an image and a label
// would show them, without the row and the image. Main thread only.

#include <optional>
#include <string>

#include <gtkmm/label.h>
#include <pangomm/layout.h>

namespace bramet {

class LibraryCardLabel : public Gtk::Label {
public:
    LibraryCardLabel(const std::string& text, int minimumChars);

    // A symbolic icon of `size` px before the text, `gap` px from it,
    // centred on the label's height.
    void setLeadingIcon(std::string name, int size, int gap);

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    void on_direction_changed(Gtk::TextDirection previous) override;
    void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override;

private:
    struct Measure {
        int minimum = 0;
        // The text on one line, in Pango units and in pixels.
        int lineWidth = 0;
        int natural = 0;
        int unwrappedHeight = 0;
    };
    const Measure& measure() const;
    // Lays the kept layout out for `width` (pixels) if the text does not fit
    // it; a width it fits leaves it on its single line.
    void fitTo(int width) const;

    int inset() const { return _iconSize > 0 ? _iconSize + _iconGap : 0; }

    int _minimumChars;
    std::string _icon;
    int _iconSize = 0;
    int _iconGap = 0;
    mutable std::optional<Measure> _measure;
    // What was measured: the text and how it is fitted.
    mutable std::string _measured;
    mutable Glib::RefPtr<Pango::Layout> _layout;
    // The width the layout is laid out at, in pixels; -1 on one line.
    mutable int _layoutWidth = -1;
};

}  // namespace bramet
