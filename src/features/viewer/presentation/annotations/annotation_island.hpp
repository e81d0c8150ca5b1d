#pragma once

// The floating tool bar of annotation mode. With the mode off it is one
// round button at the bottom left that turns it on; with the mode on it is
// a bar across the bottom with the inks, the colour, undo, redo and done,
// and the colour opens a panel above it with six presets, a free colour on a
// hue bar and the line thickness. It holds no ink state: every choice goes
// to the controller, and it redraws when the controller changes. Keys while
// the mode is on: Ctrl+Z undo, Ctrl+Shift+Z redo, Esc done. Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scale.h>

#include <array>
#include <functional>

#include "features/viewer/presentation/annotations/annotation_controller.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

class FloatingIsland;
class WindowKeys;

class AnnotationIsland : public Gtk::Box {
public:
    AnnotationIsland(AnnotationController& controller, const AppLocalizations& l10n, std::function<void()> onDone);
    ~AnnotationIsland() override;

    // The viewer's other controls are on screen.
    void setShown(bool visible);
    void setLanguage(const AppLocalizations& l10n);
    // The window's bottom inset; a zero keeps the last one above zero.
    void setBottomInset(double inset);
    void setWindowKeys(WindowKeys* keys);
    // A press anywhere in the viewer: outside the bar and the panel it
    // closes the panel (the press still reaches the page).
    void pointerDown(Gtk::Widget& target);

    bool pickerOpen() const { return _pickerOpen; }
    bool hueOpen() const { return _hueOpen; }
    double hue() const { return _hue; }
    bool showing() const { return _revealer.get_reveal_child(); }
    // The hue bar took a pointer at x (its own coordinates); public for synthesized drags.
    void hueAt(double x);

    static double sharedBottomInset();

private:
    void build();
    Gtk::Button& toolButton(const char* name, AnnotationInk ink);
    Gtk::Button& dotButton(const std::string& name, std::function<void(cairo_t*, double, double)> paint,
                           std::function<void()> onClick);
    void refresh();
    void closePicker();
    void toggleHue();
    void listenForKeys();
    bool onKey(const GdkEventKey& event);
    void paintDot(cairo_t* cr, double w, double h, std::uint32_t color, bool selected);
    void paintCustomDot(cairo_t* cr, double w, double h);
    void paintHueBar(cairo_t* cr, double w, double h);
    void paintPreview(cairo_t* cr, double w, double h);
    std::uint32_t themeColor(const char* name, std::uint32_t fallback);

    AnnotationController& _controller;
    const AppLocalizations* _l10n;
    std::function<void()> _onDone;
    bool _visible = true;
    bool _pickerOpen = false;
    bool _hueOpen = false;
    double _hue = 0;
    bool _lastDrawing = false;

    Gtk::Revealer _revealer;
    Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Revealer _panelRevealer;
    Gtk::Box _panel{Gtk::ORIENTATION_VERTICAL, 0};
    FloatingIsland* _start = nullptr;
    FloatingIsland* _bar = nullptr;
    Gtk::Button* _open = nullptr;
    std::array<Gtk::Button*, 3> _tools{};
    Gtk::Button* _colorDot = nullptr;
    Gtk::Button* _undo = nullptr;
    Gtk::Button* _redo = nullptr;
    Gtk::Button* _done = nullptr;
    std::array<Gtk::Button*, 6> _presets{};
    Gtk::Button* _custom = nullptr;
    Gtk::Revealer _hueRevealer;
    Gtk::DrawingArea _hueBar;
    Glib::RefPtr<Gtk::GestureDrag> _hueDrag;
    Gtk::DrawingArea _preview;
    Gtk::Scale _thickness{Gtk::ORIENTATION_HORIZONTAL};
    WindowKeys* _keys = nullptr;
    int _keyHandler = 0;
    sigc::connection _connection;
};

}  // namespace bramet
