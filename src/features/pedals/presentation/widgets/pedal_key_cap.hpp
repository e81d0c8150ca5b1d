#pragma once

// A key name drawn as a key of a keyboard (PedalKeyCap), and a wrapping row
// of them (PedalKeyCaps). Drawn with cairo in the theme's colours; in the
// ink style the border and ledge take the text colour. Main thread only.

#include <gtkmm/drawingarea.h>
#include <cairo.h>
#include <pango/pango.h>

#include <string>
#include <vector>

#include "core/theme/theme_controller.hpp"

namespace bramet {

struct KeyCapColors {
    color::Argb face;
    color::Argb edge;  // border and ledge
    color::Argb text;
};
KeyCapColors keyCapColors(const ThemeData* theme);

// Draws one cap with its top-left corner at (x, y), `w` by `h` including the ledge.
void drawPedalKeyCap(cairo_t* cr, PangoLayout* text, double x, double y, double w, double h, bool small,
                     const KeyCapColors& colors);

class PedalKeyCap : public Gtk::DrawingArea {
public:
    // `theme` must outlive the cap.
    PedalKeyCap(std::string label, bool small, ThemeDataHolder& theme);
    const std::string& label() const { return _label; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    Glib::RefPtr<Pango::Layout> layout();
    std::string _label;
    bool _small;
    ThemeDataHolder& _theme;
};

// Caps left to right in list order, wrapping onto further lines, 6 px
// apart both ways; one drawing, as tall as its width needs.
class PedalKeyCaps : public Gtk::DrawingArea {
public:
    PedalKeyCaps(const std::vector<std::string>& labels, bool small, ThemeDataHolder& theme);
    const std::vector<std::string>& labels() const { return _labels; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    struct Placed {
        double x, y;
    };
    std::vector<Placed> place(int width, int& height) const;
    std::vector<std::string> _labels;
    std::vector<std::pair<int, int>> _sizes;  // each cap's width and height
    bool _small;
    ThemeDataHolder& _theme;
};

}  // namespace bramet
