#pragma once

// The pieces the home screen draws around its library panel. Main thread only.
//
// HeaderClip: shows the top `visibleHeight` px of its child, which keeps its
// full natural height, so a folding header is cut from below, not squeezed.
// InkBleed: in the ink style, lays its child out 3 px wider and 1.5 px
// taller than its own room, centred, so only the panel's top outline shows.
// PanelTopShadow: the soft shadow just above the panel's rounded top, a
// box-blurred rounded rectangle (cairo has no blur), kept per colour and
// width so a scroll frame only composites it.

#include <cstdint>
#include <functional>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/bin.h>

namespace bramet {

class HeaderClip : public Gtk::Bin {
public:
    HeaderClip();
    void setVisibleHeight(double height);
    double visibleHeight() const { return _visible; }
    // The child's natural height at the last allocation's width.
    double naturalHeight() const { return _natural; }
    // After an allocation that found a new natural height.
    std::function<void(double)> onNaturalHeight;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    double _visible = 0;
    double _natural = -1;
};

class InkBleed : public Gtk::Bin {
public:
    void setBleeding(bool bleeding);
    bool bleeding() const { return _bleeding; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    bool _bleeding = false;
};

class PanelTopShadow {
public:
    static constexpr double kStripHeight = 32;
    // How far the strip's bottom lies below the header's bottom edge.
    static constexpr double kBelowHeader = 24;

    // Paints the strip at the origin, `width` wide, in `argb` (alpha taken as
    // 0.13) times `opacity`. Nothing at opacity 0.
    void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, std::uint32_t argb, double opacity);
    // Times the blurred picture was made (tests: scrolling must not redo it).
    int renders() const { return _renders; }

private:
    Cairo::RefPtr<Cairo::ImageSurface> _mask;
    std::uint32_t _argb = 0;
    int _width = -1;
    int _renders = 0;
};

}  // namespace bramet
