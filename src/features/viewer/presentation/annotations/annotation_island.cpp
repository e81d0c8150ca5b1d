/*
 * Builds and drives the floating ink tools: a start button while annotation mode is off, and a bar
 * with a fold-out colour and width panel while it is on. Clicks, drags and keys go to the
 * controller or the done callback; the controller's change signal comes back to refresh(), which
 * sets visibility, sensitivity and selection anew from the controller and the few flags kept here.
 * The painters read the same state when GTK draws, so a change needs only a redraw request. The
 * widgets are built once, before language, inset or refresh touch them.
 */
#include "features/viewer/presentation/annotations/annotation_island.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include <cmath>
#include <numbers>

#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/router/keys.hpp"
#include "core/theme/app_icon.hpp"
#include "features/annotations/domain/ink_colors.hpp"
#include "features/viewer/presentation/annotations/annotation_icons.hpp"
#include "features/viewer/presentation/annotations/annotation_texts.hpp"

namespace bramet {

namespace {

// The last bottom inset above zero, shared by every tool bar of the app.
double gBottomInset = 0;

constexpr int kBarHeight = 56;

constexpr const char* kAnnotationIslandCss = R"(
.annotation-button { color: alpha(@on_surface, 0.72); border-radius: 999px; min-width: 40px; min-height: 44px;
  padding: 0; }
.annotation-button.selected { background-color: @primary_container; color: @on_primary_container; }
.annotation-dot { border-radius: 999px; min-width: 40px; min-height: 40px; padding: 0; }
.annotation-panel { background-color: @surface_container_high; border-radius: 28px; padding: 16px;
  border: 1px solid alpha(@on_surface, 0.12); }
)";

void setIslandArgb(cairo_t* cr, std::uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          ((argb >> 24) & 0xFF) / 255.0);
}

// Rounds each channel from 0..1 to a byte: an alpha of 0.5 becomes 128, or 0x80 in the top byte. A
// channel above 1 would spill into the byte beside it.
std::uint32_t argbOf(const Gdk::RGBA& rgba) {
    const auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255.0)); };
    return (channel(rgba.get_alpha()) << 24) | (channel(rgba.get_red()) << 16) | (channel(rgba.get_green()) << 8) |
           channel(rgba.get_blue());
}

void setTip(Gtk::Widget& widget, std::string_view text) {
    widget.set_tooltip_text(std::string(text));
    widget.get_accessible()->set_name(std::string(text));
}

void mark(Gtk::Widget& widget, const char* cls, bool on) {
    auto style = widget.get_style_context();
    if (on) {
        style->add_class(cls);
    } else {
        style->remove_class(cls);
    }
}

// A drawing area of a fixed size whose picture a function paints.
Gtk::DrawingArea& paintedBox(int w, int h, std::function<void(cairo_t*, double, double, std::uint32_t)> paint) {
    auto* area = Gtk::make_managed<Gtk::DrawingArea>();
    area->set_size_request(w, h);
    // The colour is looked up at each draw from the current style state, so a selected or
    // insensitive button tints its picture too. The plain pointer to area holds because the
    // handler belongs to area itself.
    area->signal_draw().connect([area, paint = std::move(paint)](const Cairo::RefPtr<Cairo::Context>& cr) {
        auto style = area->get_style_context();
        paint(cr->cobj(), area->get_allocated_width(), area->get_allocated_height(),
              argbOf(style->get_color(style->get_state())));
        return true;
    });
    return *area;
}

void rainbowSweep(cairo_t* cr, double cx, double cy, double radius) {
    // A conic sweep drawn as thin wedges: cairo has no sweep gradient.
    constexpr int kWedges = 72;
    for (int i = 0; i < kWedges; ++i) {
        // Each wedge spans 5 degrees and reaches 5 percent of a wedge into the next, so that
        // antialiased edges leave no seams.
        const double a0 = 2 * std::numbers::pi * i / kWedges, a1 = 2 * std::numbers::pi * (i + 1.05) / kWedges;
        setIslandArgb(cr, ink_colors::colorOfHue(360.0 * i / kWedges));
        cairo_move_to(cr, cx, cy);
        cairo_arc(cr, cx, cy, radius, a0, a1);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

}  // namespace

double AnnotationIsland::sharedBottomInset() { return gBottomInset; }

AnnotationIsland::AnnotationIsland(AnnotationController& controller, const AppLocalizations& l10n,
                                   std::function<void()> onDone)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _controller(controller), _l10n(&l10n), _onDone(std::move(onDone)) {
    set_name("annotation_island");
    installScreenCss(*this, "annotation-island", kAnnotationIslandCss);
    set_valign(Gtk::ALIGN_END);
    set_margin_start(16);
    set_margin_end(16);
    build();
    _connection = _controller.signalChanged().connect([this] { refresh(); });
    // show_all() makes the start button and the bar visible alike, so refresh() has to run after
    // it to hide the one that does not apply.
    show_all();
    setLanguage(l10n);
    setBottomInset(0);
    refresh();
}

// Both handlers capture this and would call into a dead island if left connected. A key source
// still set here must be alive; setWindowKeys(nullptr) lets go of it earlier.
AnnotationIsland::~AnnotationIsland() {
    _connection.disconnect();
    if (_keys && _keyHandler) _keys->remove(_keyHandler);
}

std::uint32_t AnnotationIsland::themeColor(const char* name, std::uint32_t fallback) {
    Gdk::RGBA color;
    if (get_style_context()->lookup_color(name, color)) return argbOf(color);
    return fallback;
}

Gtk::Button& AnnotationIsland::toolButton(const char* name, AnnotationInk ink) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("annotation-button");
    auto& icon = paintedBox(28, 28, [ink](cairo_t* cr, double w, double h, std::uint32_t argb) {
        cairo_translate(cr, (w - 24) / 2, (h - 24) / 2);
        if (ink == AnnotationInk::pen) paintPenGlyph(cr, argb);
        if (ink == AnnotationInk::highlighter) paintHighlighterGlyph(cr, argb);
        if (ink == AnnotationInk::eraser) paintEraserIcon(cr, argb);
    });
    button->add(icon);
    button->signal_clicked().connect([this, ink] {
        closePicker();
        _controller.setInk(ink);
    });
    return *button;
}

Gtk::Button& AnnotationIsland::dotButton(const std::string& name, std::function<void(cairo_t*, double, double)> paint,
                                         std::function<void()> onClick) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("annotation-dot");
    button->add(paintedBox(40, 40, [paint = std::move(paint)](cairo_t* cr, double w, double h, std::uint32_t) {
        paint(cr, w, h);
    }));
    button->signal_clicked().connect(std::move(onClick));
    return *button;
}

void AnnotationIsland::paintDot(cairo_t* cr, double w, double h, std::uint32_t color, bool selected) {
    const double cx = w / 2, cy = h / 2;
    // The ring is a larger disc painted first and then covered by the colour: 13 + 3 gives a
    // selected dot an outer radius of 16, 11 + 1 gives the others 12.
    const double radius = selected ? 13 : 11;
    const double ring = selected ? 3 : 1;
    setIslandArgb(cr, selected ? themeColor("primary", 0xFF415F91) : themeColor("outline", 0xFF74777F));
    cairo_arc(cr, cx, cy, radius + ring, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    setIslandArgb(cr, color);
    cairo_arc(cr, cx, cy, radius, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
}

void AnnotationIsland::paintCustomDot(cairo_t* cr, double w, double h) {
    const std::uint32_t color = _controller.color();
    // A colour outside the presets belongs to this dot, which then shows it as selected; with a
    // preset chosen it shows the rainbow and a plus instead.
    if (!ink_colors::isPreset(color)) {
        paintDot(cr, w, h, color, true);
        return;
    }
    const double cx = w / 2, cy = h / 2;
    rainbowSweep(cr, cx, cy, 12);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 2.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, cx - 5, cy);
    cairo_line_to(cr, cx + 5, cy);
    cairo_move_to(cr, cx, cy - 5);
    cairo_line_to(cr, cx, cy + 5);
    cairo_stroke(cr);
}

void AnnotationIsland::paintHueBar(cairo_t* cr, double w, double h) {
    const double top = h / 2 - 6;
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, w, 0);
    for (std::size_t i = 0; i < ink_colors::kRainbow.size(); ++i) {
        const std::uint32_t c = ink_colors::kRainbow[i];
        // Dividing by 6 spreads seven colours evenly from 0 to 1; a rainbow of another length
        // needs another divisor.
        cairo_pattern_add_color_stop_rgb(gradient, i / 6.0, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                         (c & 0xFF) / 255.0);
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, w - 6, top + 6, 6, -std::numbers::pi / 2, std::numbers::pi / 2);
    cairo_arc(cr, 6, top + 6, 6, std::numbers::pi / 2, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
    // The knob is three discs from large to small. Hue 90 on a bar 240 wide puts it at x = 60.
    const double x = _hue / 360 * w, y = h / 2;
    cairo_set_source_rgba(cr, 0, 0, 0, 0x33 / 255.0);
    cairo_arc(cr, x, y, 12, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_arc(cr, x, y, 11, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    setIslandArgb(cr, ink_colors::colorOfHue(_hue));
    cairo_arc(cr, x, y, 8, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
}

void AnnotationIsland::paintPreview(cairo_t* cr, double w, double h) {
    const bool highlighter = _controller.ink() == AnnotationInk::highlighter;
    const std::uint32_t color = highlighter ? ((_controller.color() & 0xFFFFFF) | 0x66000000) : _controller.color();
    // The stroke width is a small fraction, scaled here for display: 0.004 gives a pen line of 1.6
    // and a highlighter line of 6.4. The eraser previews like the pen.
    const double s = _controller.width() * 400 * (highlighter ? 4 : 1);
    setIslandArgb(cr, color);
    cairo_set_line_width(cr, s);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, s / 2 + 2, 0.65 * h);
    cairo_curve_to(cr, 0.35 * w, 0.05 * h, 0.6 * w, h, w - s / 2 - 2, 0.35 * h);
    cairo_stroke(cr);
}

// Runs once, from the constructor. Managed widgets belong to the containers they are added to, so
// the members that point at them own nothing.
void AnnotationIsland::build() {
    // The start button.
    _start = Gtk::make_managed<FloatingIsland>(4);
    _open = Gtk::make_managed<Gtk::Button>();
    _open->set_name("annotation_open");
    _open->set_relief(Gtk::RELIEF_NONE);
    _open->get_style_context()->add_class("annotation-button");
    _open->add(*Gtk::make_managed<AppIcon>("draw", 28));
    _open->signal_clicked().connect([this] { _controller.startDrawing(); });
    _start->append(*_open);
    _start->set_valign(Gtk::ALIGN_END);

    // The bar.
    _bar = Gtk::make_managed<FloatingIsland>(4, FloatingIsland::Size::fullWidth);
    _bar->set_valign(Gtk::ALIGN_END);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    row->set_hexpand(true);
    // The index of each button must equal the numeric value of its ink, because refresh() compares
    // the two to find the selected tool.
    _tools[0] = &toolButton("annotation_tool_pen", AnnotationInk::pen);
    _tools[1] = &toolButton("annotation_tool_highlighter", AnnotationInk::highlighter);
    _tools[2] = &toolButton("annotation_tool_eraser", AnnotationInk::eraser);
    for (auto* tool : _tools) row->pack_start(*tool, Gtk::PACK_SHRINK);
    auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL);
    divider->set_size_request(1, 28);
    divider->set_valign(Gtk::ALIGN_CENTER);
    divider->set_margin_start(4);
    divider->set_margin_end(4);
    row->pack_start(*divider, Gtk::PACK_SHRINK);
    _colorDot = &dotButton(
        "annotation_color_dot",
        [this](cairo_t* cr, double w, double h) { paintDot(cr, w, h, _controller.color(), true); },
        [this] {
            // The picker flag is not controller state, so no signal follows and refresh() has to
            // be called by hand.
            if (_pickerOpen) {
                closePicker();
            } else {
                _pickerOpen = true;
                refresh();
            }
        });
    row->pack_start(*_colorDot, Gtk::PACK_SHRINK);
    const auto iconButton = [&](const char* name, const char* icon, std::function<void()> onClick) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_name(name);
        button->set_relief(Gtk::RELIEF_NONE);
        button->get_style_context()->add_class("annotation-button");
        button->add(*Gtk::make_managed<AppIcon>(icon, 24));
        button->signal_clicked().connect(std::move(onClick));
        return button;
    };
    _done = iconButton("annotation_done", "check", [this] {
        // Nothing here leaves annotation mode; that is up to the callback, and the bar stays until
        // the controller reports that drawing has stopped.
        if (_onDone) _onDone();
    });
    _redo = iconButton("annotation_redo", "redo", [this] { _controller.redo(); });
    _undo = iconButton("annotation_undo", "undo", [this] { _controller.undo(); });
    // Widgets packed at the end line up from the right, so this order reads undo, redo, done from
    // left to right.
    row->pack_end(*_done, Gtk::PACK_SHRINK);
    row->pack_end(*_redo, Gtk::PACK_SHRINK);
    row->pack_end(*_undo, Gtk::PACK_SHRINK);
    _bar->append(*row);
    // The row takes the bar's whole width, so undo, redo and done sit at its right end.
    if (auto* inner = dynamic_cast<Gtk::Box*>(row->get_parent())) {
        inner->child_property_expand(*row) = true;
        inner->child_property_fill(*row) = true;
    }

    // The panel.
    _panel.set_name("annotation_picker");
    _panel.get_style_context()->add_class("annotation-panel");
    auto* presets = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    presets->set_homogeneous(true);
    for (std::size_t i = 0; i < ink_colors::kPresets.size(); ++i) {
        const std::uint32_t color = ink_colors::kPresets[i];
        // _presets needs a slot for every preset colour. The colour is captured by value, and a
        // dot counts as selected only when all 32 bits match.
        _presets[i] = &dotButton(
            "annotation_preset_" + std::to_string(i),
            [this, color](cairo_t* cr, double w, double h) {
                paintDot(cr, w, h, color, _controller.color() == color);
            },
            [this, color] {
                _controller.setColor(color);
                closePicker();
            });
        presets->pack_start(*_presets[i], Gtk::PACK_EXPAND_PADDING);
    }
    _custom = &dotButton(
        "annotation_custom", [this](cairo_t* cr, double w, double h) { paintCustomDot(cr, w, h); },
        [this] { toggleHue(); });
    presets->pack_start(*_custom, Gtk::PACK_EXPAND_PADDING);
    _panel.pack_start(*presets, Gtk::PACK_SHRINK);

    _hueBar.set_name("annotation_hue");
    _hueBar.set_size_request(-1, 28);
    _hueBar.set_margin_top(8);
    _hueBar.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
    _hueBar.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        paintHueBar(cr->cobj(), _hueBar.get_allocated_width(), _hueBar.get_allocated_height());
        return true;
    });
    _hueDrag = Gtk::GestureDrag::create(_hueBar);
    _hueDrag->set_button(0);
    _hueDrag->signal_drag_begin().connect([this](double x, double) { hueAt(x); });
    _hueDrag->signal_drag_update().connect([this](double dx, double) {
        // The update reports an offset from where the press began, not a position: a press at 30
        // moved by 50 picks the hue at 80.
        double x = 0, y = 0;
        _hueDrag->get_start_point(x, y);
        hueAt(x + dx);
    });
    _hueRevealer.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    _hueRevealer.set_transition_duration(200);
    _hueRevealer.add(_hueBar);
    _panel.pack_start(_hueRevealer, Gtk::PACK_SHRINK);

    auto* thicknessRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    thicknessRow->set_margin_top(16);
    _preview.set_size_request(64, 36);
    _preview.set_valign(Gtk::ALIGN_CENTER);
    _preview.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        paintPreview(cr->cobj(), _preview.get_allocated_width(), _preview.get_allocated_height());
        return true;
    });
    thicknessRow->pack_start(_preview, Gtk::PACK_SHRINK);
    _thickness.set_name("annotation_thickness");
    _thickness.set_range(AnnotationController::kMinWidth, AnnotationController::kMaxWidth);
    _thickness.set_increments(0.0005, 0.002);
    _thickness.set_digits(4);
    _thickness.set_draw_value(false);
    // Range and value are set before the handler is connected, so building the slider does not
    // write back to the controller.
    _thickness.set_value(_controller.width());
    _thickness.signal_value_changed().connect([this] { _controller.setWidth(_thickness.get_value()); });
    thicknessRow->pack_start(_thickness, Gtk::PACK_EXPAND_WIDGET);
    _panel.pack_start(*thicknessRow, Gtk::PACK_SHRINK);

    _panelRevealer.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_CROSSFADE);
    _panelRevealer.set_transition_duration(200);
    _panelRevealer.add(_panel);
    _column.pack_start(_panelRevealer, Gtk::PACK_SHRINK);
    _column.pack_start(*_start, Gtk::PACK_SHRINK);
    _column.pack_start(*_bar, Gtk::PACK_SHRINK);
    _revealer.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
    _revealer.set_transition_duration(300);
    _revealer.add(_column);
    pack_start(_revealer, Gtk::PACK_SHRINK);
}

// Can run again after build() to switch the language; only texts are replaced. The preset dots and
// the custom dot share one accessible name with the colour dot.
void AnnotationIsland::setLanguage(const AppLocalizations& l10n) {
    _l10n = &l10n;
    setTip(*_open, pickView(l10n, annotation_texts::open));
    setTip(*_tools[0], pickView(l10n, annotation_texts::pen));
    setTip(*_tools[1], pickView(l10n, annotation_texts::highlighter));
    setTip(*_tools[2], pickView(l10n, annotation_texts::eraser));
    setTip(*_undo, pickView(l10n, annotation_texts::undo));
    setTip(*_redo, pickView(l10n, annotation_texts::redo));
    setTip(*_done, pickView(l10n, annotation_texts::done));
    _colorDot->get_accessible()->set_name(pick(l10n, annotation_texts::color));
    _colorDot->set_tooltip_text(pick(l10n, annotation_texts::color));
    for (auto* dot : _presets) dot->get_accessible()->set_name(pick(l10n, annotation_texts::color));
    _custom->get_accessible()->set_name(pick(l10n, annotation_texts::color));
    _thickness.get_accessible()->set_name(pick(l10n, annotation_texts::thickness));
    _thickness.set_tooltip_text(pick(l10n, annotation_texts::thickness));
}

// While annotation mode is on, refresh() keeps the bar revealed whatever is set here; false takes
// effect once drawing ends.
void AnnotationIsland::setShown(bool visible) {
    if (visible == _visible) return;
    _visible = visible;
    refresh();
}

// An inset of zero keeps the last one above zero: 48 gives a margin of 64, and a later 0 leaves it
// at 64. Other islands pick up a new value only at their own next call.
void AnnotationIsland::setBottomInset(double inset) {
    if (inset > 0) gBottomInset = inset;
    set_margin_bottom(static_cast<int>(gBottomInset) + 16);
}

// Takes the handler off the old source before the pointer is replaced, as the id belongs to that
// source. Zeroing the id lets listenForKeys() register anew if drawing is already on. A null
// source is allowed and leaves the keys unheard.
void AnnotationIsland::setWindowKeys(WindowKeys* keys) {
    if (_keys && _keyHandler) _keys->remove(_keyHandler);
    _keyHandler = 0;
    _keys = keys;
    listenForKeys();
}

// Keeps one rule: a handler is registered exactly while there is a key source and drawing is on,
// with id 0 meaning none. The early return keeps a repeated call from registering twice. If
// _onDone ends drawing from within onKey(), the removal happens while that handler is still
// running, which the key source has to allow for.
void AnnotationIsland::listenForKeys() {
    const bool drawing = _controller.drawing();
    if (!_keys || drawing == (_keyHandler != 0)) return;
    if (!drawing) {
        _keys->remove(_keyHandler);
        _keyHandler = 0;
        return;
    }
    _keyHandler = _keys->addFirst([this](const GdkEventKey& event) { return onKey(event); });
}

bool AnnotationIsland::onKey(const GdkEventKey& event) {
    // An island that is not on screen leaves the keys alone, even if its controller is still in
    // annotation mode.
    if (!get_mapped() || !_controller.drawing()) return false;
    // Masks out Caps Lock and Num Lock, which would otherwise make the exact comparisons below
    // fail.
    const auto mods = event.state & gtk_accelerator_get_default_mod_mask();
    if (event.keyval == GDK_KEY_Escape && mods == 0) {
        // Done first: the ink is saved before Esc may go back a page.
        if (_onDone) _onDone();
        return true;
    }
    // Shift or Caps Lock turns the key into a capital Z, so it is lowered before both comparisons.
    const guint key = gdk_keyval_to_lower(event.keyval);
    if (key == GDK_KEY_z && mods == GDK_CONTROL_MASK) {
        _controller.undo();
        return true;
    }
    if (key == GDK_KEY_z && mods == (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) {
        _controller.redo();
        return true;
    }
    return false;
}

// Closes the picker on a press outside it, walking up the parents to see where the target lies.
// The bar has to be spared: a press on the colour dot would close the picker here, and the click
// that follows would find it closed and open it again.
void AnnotationIsland::pointerDown(Gtk::Widget& target) {
    if (!_pickerOpen || !_controller.drawing()) return;
    for (Gtk::Widget* w = &target; w; w = w->get_parent()) {
        if (w == &_panel || w == _bar) return;
    }
    closePicker();
}

// Folds the hue bar along with the picker, so the next opening starts with it hidden. The early
// return spares a refresh when both are closed already.
void AnnotationIsland::closePicker() {
    if (!_pickerOpen && !_hueOpen) return;
    _pickerOpen = false;
    _hueOpen = false;
    refresh();
}

void AnnotationIsland::toggleHue() {
    const std::uint32_t color = _controller.color();
    // A custom colour puts the knob at its own hue; with a preset the knob keeps the place it last
    // had.
    if (!ink_colors::isPreset(color)) _hue = ink_colors::hueOf(color);
    _hueOpen = !_hueOpen;
    refresh();
}

void AnnotationIsland::hueAt(double x) {
    // At least 1, so a bar without a width yet does not divide by zero.
    const double w = std::max(1, _hueBar.get_allocated_width());
    // Drags past either end stop at 0 or 360: on a width of 240, x = 60 gives 90 and x = -5 gives
    // 0. _hue is kept as dragged and not read back from the colour, so the knob can rest at the
    // right end although 360 and 0 are the same hue.
    _hue = std::clamp(x / w, 0.0, 1.0) * 360;
    _controller.setColor(ink_colors::colorOfHue(_hue));
    _hueBar.queue_draw();
}

// Works from the current state rather than from what changed, so it can be called any number of
// times with the same result.
void AnnotationIsland::refresh() {
    const bool drawing = _controller.drawing();
    _revealer.set_reveal_child(_visible || drawing);
    // Hidden, it takes no pointer: the viewer's overlay lets them through.
    set_sensitive(_visible || drawing);
    _start->set_visible(!drawing);
    _bar->set_visible(drawing);
    set_halign(drawing ? Gtk::ALIGN_FILL : Gtk::ALIGN_START);
    _panelRevealer.set_reveal_child(drawing && _pickerOpen);
    // Hiding the revealer as well takes the closed panel out of the column at once, so it leaves
    // no gap above the bar; closing therefore shows no fade.
    _panelRevealer.set_visible(drawing && _pickerOpen);
    _hueRevealer.set_reveal_child(_hueOpen);
    _hueRevealer.set_visible(_hueOpen);
    for (std::size_t i = 0; i < _tools.size(); ++i) {
        mark(*_tools[i], "selected", static_cast<std::size_t>(_controller.ink()) == i);
    }
    _undo->set_sensitive(_controller.canUndo());
    _redo->set_sensitive(_controller.canRedo());
    // Moving the slider calls setWidth(), whose signal leads back here; writing only a real
    // difference keeps that round trip from feeding itself.
    if (std::abs(_thickness.get_value() - _controller.width()) > 1e-9) _thickness.set_value(_controller.width());
    // These pictures take colour, ink and width from the controller at draw time, and GTK cannot
    // tell that those changed, so each is asked to redraw.
    _colorDot->queue_draw();
    for (auto* dot : _presets) dot->queue_draw();
    _custom->queue_draw();
    _preview.queue_draw();
    _hueBar.queue_draw();
    // Strokes and colours lead here too, so the key handler is looked at only when the mode flips.
    // A source set in between is dealt with by setWindowKeys() itself.
    if (drawing != _lastDrawing) {
        _lastDrawing = drawing;
        listenForKeys();
    }
}

}  // namespace bramet
