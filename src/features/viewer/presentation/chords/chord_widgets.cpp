/*
 * Draws a laid-out diagram at a given scale and builds the small buttons, notices and undo rows
 * that go with it. DiagramArea keeps the layout box and paints it with the palette of the current
 * theme, read at each draw, so a theme change needs a redraw but no new layout. The other
 * functions return managed widgets, which belong to the container they are put in.
 */
#include "features/viewer/presentation/chords/chord_widgets.hpp"

#include <atkmm/object.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <cmath>

#include "core/presentation/widgets/screen_css.hpp"
#include "core/theme/app_icon.hpp"
#include "features/viewer/presentation/paint/sheet_painter.hpp"
#include "features/viewer/presentation/paint/sheet_theme.hpp"

namespace bramet {

namespace {

// Adjacent literals join into one style sheet. The 22px radius is half of the 44px minimum size,
// which makes a button of that size round.
constexpr const char* kChordWidgetsCss =
    "button.chord-strip-button { padding: 0; min-width: 44px; min-height: 44px; border-radius: 22px; }"
    "button.chord-strip-button label { color: @on_surface_variant; }"
    "button.chord-strip-button.primary label { color: @primary; }"
    ".chord-notice, .chord-muted { color: @on_surface_variant; }"
    ".chord-notice { font-size: 0.86em; }";

}  // namespace

DiagramArea::DiagramArea(ThemeDataHolder& theme, LayoutBox box, double scale) : _theme(theme) {
    set_name("chord_diagram");
    set_halign(Gtk::ALIGN_CENTER);
    setBox(std::move(box), scale);
    _themeConnection = _theme.signalChanged().connect(
        sigc::track_obj([this](const std::shared_ptr<const ThemeData>&) { queue_draw(); }, *this));
}

DiagramArea::~DiagramArea() { _themeConnection.disconnect(); }

void DiagramArea::setBox(LayoutBox box, double scale) {
    bool same = box.items == _box.items && box.width == _box.width && box.height == _box.height && scale == _scale;
    // An unchanged box is skipped only once the widget is realized; before that the call goes
    // through, so the constructor's own call sets the size request.
    if (same && get_realized()) return;
    _box = std::move(box);
    _scale = scale;
    // Rounded up so that no part of a pixel is cut off: 50.2 wide at scale 1.6 is 80.32, which
    // asks for 81.
    set_size_request(static_cast<int>(std::ceil(_box.width * _scale)), static_cast<int>(std::ceil(_box.height * _scale)));
    queue_draw();
}

bool DiagramArea::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    auto theme = _theme.get();
    auto palette = theme ? sheetPaletteOf(*theme) : SheetPalette::light();
    // Centred when given more room than it asks for.
    double dx = (get_allocated_width() - _box.width * _scale) / 2;
    double dy = (get_allocated_height() - _box.height * _scale) / 2;
    // A drawing 80 wide in 100 pixels gets dx = 10. In 60 pixels dx is -10, and the clamp to 0
    // keeps the left edge visible; the height works the same way.
    cr->translate(std::max(0.0, dx), std::max(0.0, dy));
    // Scaling after the move keeps dx and dy in widget pixels; the other way round they would be
    // scaled too.
    cr->scale(_scale, _scale);
    paintPrimitives(_box.items, cr->cobj(), palette);
    return true;
}

Gtk::Button* makeStripButton(const std::string& name, const std::string& glyph, const std::string& tooltip,
                             bool primary, std::function<void()> onClick) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    installScreenCss(*button, "chord-widgets", kChordWidgetsCss);
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_size_request(44, 44);
    auto* icon = Gtk::make_managed<AppIcon>(glyph, 20);
    button->add(*icon);
    button->get_style_context()->add_class("chord-strip-button");
    if (primary) button->get_style_context()->add_class("primary");
    button->set_tooltip_text(tooltip);
    button->get_accessible()->set_name(tooltip);
    // An empty callback is not connected, as calling it would throw.
    if (onClick) button->signal_clicked().connect(std::move(onClick));
    button->show_all();
    return button;
}

Gtk::Widget* makeNotice(const std::string& text, const std::string& name) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    installScreenCss(*row, "chord-widgets", kChordWidgetsCss);
    row->set_name(name);
    auto* icon = Gtk::make_managed<AppIcon>("info", 16);
    icon->set_valign(Gtk::ALIGN_START);
    icon->get_style_context()->add_class("chord-muted");
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_xalign(0);
    label->set_hexpand(true);
    // Limits the width the label asks for, so a long notice wraps instead of widening the sheet.
    label->set_max_width_chars(60);
    label->get_style_context()->add_class("chord-notice");
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    return row;
}

// Both children keep their natural size and the row is centred as a whole, so the button stays
// right beside the message.
Gtk::Widget* makeUndoRow(const std::string& message, const std::string& undoLabel, std::function<void()> onUndo) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    installScreenCss(*row, "chord-widgets", kChordWidgetsCss);
    row->set_name("chord_undo_row");
    row->set_halign(Gtk::ALIGN_CENTER);
    auto* label = Gtk::make_managed<Gtk::Label>(message);
    label->get_style_context()->add_class("chord-muted");
    auto* undo = Gtk::make_managed<Gtk::Button>(undoLabel);
    undo->set_name("chord_undo");
    undo->set_relief(Gtk::RELIEF_NONE);
    undo->signal_clicked().connect(std::move(onUndo));
    row->pack_start(*label, Gtk::PACK_SHRINK);
    row->pack_start(*undo, Gtk::PACK_SHRINK);
    return row;
}

}  // namespace bramet
