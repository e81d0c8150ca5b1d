/*
 * Pointer gestures are turned into column positions for the owned AlphabetRail, and the rail's
 * state is painted back with cairo. A primary-button drag feeds pressAt, moveTo and release, and
 * each step queues a redraw that reads the active and current cells again. Drawing, hit testing
 * and cell boxes work out the same layout separately: the column scaled by fitScale and centred in
 * the allocation. A change to that layout in one of them has to be made in the others, or taps and
 * screen reader boxes drift away from the drawn letters.
 */
#include "features/library/presentation/alphabet_scrollbar.hpp"

#include <atkmm/object.h>
#include <gtk/gtk.h>
#include <gtkmm/stylecontext.h>
#include <pangomm/layout.h>

#include <cmath>

#include "features/library/presentation/alphabet_scrollbar_accessible.hpp"

namespace bramet {
namespace {

// Tries the app's colour name, then the GTK theme's name, then the widget's own text colour, so
// drawing still gets a colour when the theme defines neither name.
Gdk::RGBA namedColor(const Glib::RefPtr<Gtk::StyleContext>& style, const char* name, const char* fallback) {
    Gdk::RGBA color;
    if (style->lookup_color(name, color)) return color;
    if (style->lookup_color(fallback, color)) return color;
    return style->get_color(style->get_state());
}

}  // namespace

// The type name passed to Glib::ObjectBase gives this widget a GType of its own, so the accessible
// type set on its class does not spread to other drawing areas.
AlphabetScrollbar::AlphabetScrollbar(std::vector<std::string> letters, AlphabetRail::Actions actions)
    : Glib::ObjectBase("BrametAlphabetScrollbar"), _rail(std::move(letters), std::move(actions)) {
    // Before anything asks for the accessible: its cells are listed by our own type.
    gtk_widget_class_set_accessible_type(GTK_WIDGET_GET_CLASS(gobj()), alphabetScrollbarAccessibleType());
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    get_style_context()->add_class("alphabet-rail");
    _drag = Gtk::GestureDrag::create(*this);
    _drag->set_button(GDK_BUTTON_PRIMARY);
    _drag->signal_drag_begin().connect([this](double, double y) {
        _rail.pressAt(columnY(y));
        queue_draw();
    });
    // The update signal reports an offset from the start point, not a position: a drag begun at y
    // 50 and moved by 30 has to reach the rail as 80.
    _drag->signal_drag_update().connect([this](double, double dy) {
        double startX = 0, startY = 0;
        _drag->get_start_point(startX, startY);
        _rail.moveTo(columnY(startY + dy));
        queue_draw();
    });
    _drag->signal_drag_end().connect([this](double, double) {
        _rail.release();
        queue_draw();
    });
    _drag->signal_cancel().connect([this](GdkEventSequence*) {
        _rail.release();
        queue_draw();
    });
    if (auto accessible = get_accessible()) accessible->set_role(Atk::ROLE_SCROLL_BAR);
    updateAccessibleName();
}

void AlphabetScrollbar::setActiveLetters(std::set<std::string> active) {
    _rail.setActiveLetters(std::move(active));
    queue_draw();
}

void AlphabetScrollbar::setLetters(std::vector<std::string> letters) {
    _rail.setLetters(std::move(letters));
    queue_draw();
}

// The name is stored before the update because updateAccessibleName reads it. Cell texts need no
// refresh here, since they are built from localeName() when asked for.
void AlphabetScrollbar::setLocaleName(std::string localeName) {
    _localeName = std::move(localeName);
    updateAccessibleName();
}

void AlphabetScrollbar::updateAccessibleName() {
    if (auto accessible = get_accessible()) {
        accessible->set_name(_localeName == "it" ? "Indice alfabetico"
                             : _localeName == "es" ? "Índice alfabético"
                                                   : "Alphabetical index");
    }
}

// With 27 labels the natural height is 540. In a widget 270 high the scale is 0.5 and top is 0, so
// cell 3 starts at y 30 and measures 16 by 10.
Gdk::Rectangle AlphabetScrollbar::cellBox(std::size_t index) const {
    const double height = get_allocated_height();
    const double scale = _rail.fitScale(height);
    const double top = (height - _rail.naturalHeight() * scale) / 2;
    const double left = (get_allocated_width() - AlphabetRail::kCellWidth * scale) / 2;
    const double y = top + AlphabetRail::kCellHeight * scale * static_cast<double>(index);
    return Gdk::Rectangle(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(y)),
                          static_cast<int>(std::lround(AlphabetRail::kCellWidth * scale)),
                          static_cast<int>(std::lround(AlphabetRail::kCellHeight * scale)));
}

// Inactive cells are turned down before the rail hears of them. No redraw is queued, as this kind
// of activation leaves the current index alone.
bool AlphabetScrollbar::activateCell(std::size_t index) {
    if (!_rail.isActive(index)) return false;
    _rail.activate(index);
    return true;
}

void AlphabetScrollbar::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = static_cast<int>(AlphabetRail::kCellWidth);
}

// The inverse of the transform in on_draw. With 27 labels in a height of 600, top is 30, so widget
// y 75 becomes 45, inside cell 2. Above the column the result is negative.
double AlphabetScrollbar::columnY(double widgetY) const {
    const double height = get_allocated_height();
    const double scale = _rail.fitScale(height);
    const double top = (height - _rail.naturalHeight() * scale) / 2;
    return (widgetY - top) / scale;
}

bool AlphabetScrollbar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double width = get_allocated_width();
    const double height = get_allocated_height();
    const double scale = _rail.fitScale(height);
    const double top = (height - _rail.naturalHeight() * scale) / 2;
    auto style = get_style_context();
    const Gdk::RGBA primary = namedColor(style, "primary", "theme_selected_bg_color");
    const Gdk::RGBA variant = namedColor(style, "on_surface_variant", "theme_fg_color");
    const Gdk::RGBA outline = namedColor(style, "outline", "insensitive_fg_color");

    cr->save();
    cr->translate((width - AlphabetRail::kCellWidth * scale) / 2, top);
    cr->scale(scale, scale);
    auto layout = create_pango_layout("");
    // Labels keep their size whatever the text scale: a fixed pixel size.
    Pango::FontDescription font("Sans 14px");
    const auto& letters = _rail.letters();
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const double y = AlphabetRail::kCellHeight * static_cast<double>(i);
        const bool active = _rail.isActive(i);
        const bool current = active && static_cast<int>(i) == _rail.currentIndex();
        // Four quarter arcs trace the rounded box clockwise from the top right; cairo joins their
        // ends with straight lines.
        if (current) {
            cr->set_source_rgba(primary.get_red(), primary.get_green(), primary.get_blue(), 0.15);
            const double r = 4, w = AlphabetRail::kCellWidth, h = AlphabetRail::kCellHeight;
            cr->begin_new_sub_path();
            cr->arc(w - r, y + r, r, -M_PI / 2, 0);
            cr->arc(w - r, y + h - r, r, 0, M_PI / 2);
            cr->arc(r, y + h - r, r, M_PI / 2, M_PI);
            cr->arc(r, y + r, r, M_PI, 3 * M_PI / 2);
            cr->close_path();
            cr->fill();
        }
        // The weight is set before the text is measured, because bold changes the size that the
        // centring below relies on.
        font.set_weight(current ? Pango::WEIGHT_BOLD : Pango::WEIGHT_NORMAL);
        layout->set_font_description(font);
        layout->set_text(letters[i]);
        int tw = 0, th = 0;
        layout->get_pixel_size(tw, th);
        if (current) {
            cr->set_source_rgba(primary.get_red(), primary.get_green(), primary.get_blue(), 1);
        } else if (active) {
            cr->set_source_rgba(variant.get_red(), variant.get_green(), variant.get_blue(), variant.get_alpha());
        } else {
            cr->set_source_rgba(outline.get_red(), outline.get_green(), outline.get_blue(), 0.3);
        }
        cr->move_to((AlphabetRail::kCellWidth - tw) / 2, y + (AlphabetRail::kCellHeight - th) / 2);
        layout->show_in_cairo_context(cr);
    }
    cr->restore();
    return true;
}

}  // namespace bramet
