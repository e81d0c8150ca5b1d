#pragma once

// The library-online card's main action ("library-card-button"): a pill
// with the action's icon (none where the icon theme has not got it), or a
// turning spinner while the action runs, and its label, centred, the label cut with "…" where the card is narrow. One
// button that paints its icon and its label itself, in the colour its style
// gives it (the card's rules), over the button's own background, hover,
// pressed and focus look: the card's first frame builds one widget for it,
// not a button, a box, an image and a label. Read out by its label. Main
// thread only.

#include <string>

#include <gtkmm/button.h>
#include <pangomm/layout.h>

#include "core/presentation/widgets/style_frame.hpp"

namespace bramet {

class LibraryCardButton : public Gtk::Button {
public:
    static constexpr int kIcon = 16;
    static constexpr int kSpinner = 18;
    static constexpr int kGap = 8;
    static constexpr int kMinimumHeight = 44;

    LibraryCardButton(std::string icon, std::string label, bool busy);
    ~LibraryCardButton() override;

    const std::string& labelText() const { return _label; }
    bool busy() const { return _busy; }
    // Whether the spinner is turning (busy, shown, and animations are on).
    bool spinning() const { return _tick != 0; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    void on_map() override;
    void on_unmap() override;

private:
    // The button's padding and border, and the least size its style asks
    // of what they hold.
    struct Frame : StyleFrame {
        int minimumWidth = 0, minimumHeight = 0;
    };
    Frame frame() const;
    void makeLayout() const;
    // The icon's or the spinner's width and the gap after it; 0 without an icon.
    int leading() const;
    void startSpinning();
    void stopSpinning();

    std::string _icon;
    std::string _label;
    bool _busy;
    bool _hasIcon;
    guint _tick = 0;
    mutable Glib::RefPtr<Pango::Layout> _layout;
    // The label on one line, in pixels; and the width it is cut to (-1: not cut).
    mutable int _textWidth = 0;
    mutable int _textHeight = 0;
    mutable int _ellipsisWidth = 0;
    mutable int _cutTo = -1;
};

}  // namespace bramet
