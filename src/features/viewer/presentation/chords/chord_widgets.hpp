#pragma once

// Small pieces the chord diagrams share: a drawing of laid-out diagram
// primitives in the theme's colours, the strip's 44-px icon buttons, the
// explanatory line with an info icon and the undo row. Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>

#include <functional>
#include <string>

#include "core/theme/theme_controller.hpp"
#include "features/viewer/presentation/layout/layout_box.hpp"

namespace bramet {

// A diagram drawn at `scale` from its primitives; it redraws only when its
// drawing or scale differ.
class DiagramArea : public Gtk::DrawingArea {
public:
    DiagramArea(ThemeDataHolder& theme, LayoutBox box, double scale = 1);
    ~DiagramArea() override;
    void setBox(LayoutBox box, double scale = 1);
    const LayoutBox& box() const { return _box; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    ThemeDataHolder& _theme;
    LayoutBox _box;
    double _scale = 1;
    sigc::connection _themeConnection;
};

// An icon button of exactly 44 x 44 with a 20-px glyph, in the primary or
// the muted colour; the tooltip is also its screen-reader name.
Gtk::Button* makeStripButton(const std::string& name, const std::string& glyph, const std::string& tooltip,
                             bool primary, std::function<void()> onClick);

// A row aligned to the top: an info glyph and the text, small and muted, wrapping.
Gtk::Widget* makeNotice(const std::string& text, const std::string& name = "chord_notice");

// The message, muted, and an "Undo" text button.
Gtk::Widget* makeUndoRow(const std::string& message, const std::string& undoLabel, std::function<void()> onUndo);

}  // namespace bramet
