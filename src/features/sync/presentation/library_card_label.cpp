#include "features/sync/presentation/library_card_label.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include <pango/pangocairo.h>
#include <pangomm/layout.h>

#include "core/theme/tinted_icon.hpp"

namespace bramet {

namespace {

// The average character's width of a context's font, in Pango units, as a
// label reckons its width in characters. Pango shapes a sample text each
// time it is asked: the card's labels share a few fonts, measured once.
std::string libraryCardFontKey(const Glib::RefPtr<Pango::Context>& context) {
    return context->get_font_description().to_string() + "|" + context->get_language().get_string() + "|" +
           std::to_string(pango_cairo_context_get_resolution(context->gobj()));
}

int libraryCardCharWidth(const Glib::RefPtr<Pango::Context>& context, const std::string& key) {
    static std::map<std::string, int> widths;
    if (auto it = widths.find(key); it != widths.end()) return it->second;
    const auto metrics = context->get_metrics(context->get_font_description(), context->get_language());
    const int width = std::max(metrics.get_approximate_char_width(), metrics.get_approximate_digit_width());
    widths.emplace(key, width);
    return width;
}

// The width of "…" in a context's font, in pixels: what a label that
// ellipsizes shrinks to.
int libraryCardEllipsisWidth(const Glib::RefPtr<Pango::Context>& context, const std::string& key) {
    static std::map<std::string, int> widths;
    if (auto it = widths.find(key); it != widths.end()) return it->second;
    auto layout = Pango::Layout::create(context);
    layout->set_text("\u2026");
    Pango::Rectangle ink, logical;
    layout->get_extents(ink, logical);
    const int width = PANGO_PIXELS_CEIL(logical.get_width());
    widths.emplace(key, width);
    return width;
}

}  // namespace

LibraryCardLabel::LibraryCardLabel(const std::string& text, int minimumChars)
    : Glib::ObjectBase("BrametLibraryCardLabel"), Gtk::Label(text), _minimumChars(minimumChars) {}

void LibraryCardLabel::setLeadingIcon(std::string name, int size, int gap) {
    _icon = std::move(name);
    _iconSize = std::max(size, 0);
    _iconGap = std::max(gap, 0);
    queue_resize();
}

const LibraryCardLabel::Measure& LibraryCardLabel::measure() const {
    const std::string text = get_text();
    const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
    // A new text, or a new way to fit it, is measured again.
    const std::string measured = std::to_string(static_cast<int>(get_ellipsize())) + (get_line_wrap() ? "w" : "-") +
                                 std::to_string(static_cast<int>(get_line_wrap_mode())) +
                                 std::to_string(static_cast<int>(get_justify())) + (rtl ? "r" : "l") + text;
    if (_measure && _measured == measured) return *_measure;
    auto* self = const_cast<LibraryCardLabel*>(this);
    // In the label's own font: the widget's context follows its style.
    auto context = self->get_pango_context();
    _layout = Pango::Layout::create(context);
    _layout->set_text(text);
    // Aligned and justified as a label sets its own layout.
    Pango::Alignment align = rtl ? Pango::ALIGN_RIGHT : Pango::ALIGN_LEFT;
    switch (get_justify()) {
        case Gtk::JUSTIFY_RIGHT: align = rtl ? Pango::ALIGN_LEFT : Pango::ALIGN_RIGHT; break;
        case Gtk::JUSTIFY_CENTER: align = Pango::ALIGN_CENTER; break;
        case Gtk::JUSTIFY_FILL: _layout->set_justify(true); break;
        case Gtk::JUSTIFY_LEFT: break;
    }
    _layout->set_alignment(align);
    _layout->set_ellipsize(get_ellipsize());
    _layout->set_wrap(get_line_wrap_mode());
    _layoutWidth = -1;
    Pango::Rectangle ink, logical;
    _layout->get_extents(ink, logical);
    Measure m;
    const std::string fontKey = libraryCardFontKey(context);
    if (get_ellipsize() != Pango::ELLIPSIZE_NONE && !get_line_wrap()) {
        m.minimum = libraryCardEllipsisWidth(context, fontKey);
    } else {
        m.minimum = PANGO_PIXELS_CEIL(libraryCardCharWidth(context, fontKey) * _minimumChars);
    }
    m.lineWidth = logical.get_width();
    m.natural = std::max(m.minimum, PANGO_PIXELS_CEIL(logical.get_width()));
    m.unwrappedHeight = PANGO_PIXELS_CEIL(logical.get_height());
    _measure = m;
    _measured = measured;
    return *_measure;
}

void LibraryCardLabel::fitTo(int width) const {
    const Measure& m = measure();
    const bool fits = static_cast<long>(width) * PANGO_SCALE >= m.lineWidth;
    const bool cut = get_line_wrap() || get_ellipsize() != Pango::ELLIPSIZE_NONE;
    const int target = cut && !fits ? std::max(width, 1) : -1;
    if (target == _layoutWidth) return;
    _layout->set_width(target < 0 ? -1 : target * PANGO_SCALE);
    _layoutWidth = target;
}

void LibraryCardLabel::get_preferred_width_vfunc(int& minimum, int& natural) const {
    const Measure& m = measure();
    minimum = inset() + m.minimum;
    natural = inset() + m.natural;
}

void LibraryCardLabel::get_preferred_height_vfunc(int& minimum, int& natural) const {
    // Without a width a label answers with its text on as few lines as it
    // takes (its layout at its narrowest, which it also makes, goes unused).
    minimum = natural = std::max(_iconSize, measure().unwrappedHeight);
}

void LibraryCardLabel::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    const Measure& m = measure();
    width -= inset();
    // As wide as the text or wider, or on one line whatever its width: it
    // lies as it was measured.
    if (static_cast<long>(width) * PANGO_SCALE >= m.lineWidth || !get_line_wrap()) {
        minimum = natural = std::max(_iconSize, m.unwrappedHeight);
        return;
    }
    fitTo(width);
    Pango::Rectangle ink, logical;
    _layout->get_extents(ink, logical);
    minimum = natural = std::max(_iconSize, PANGO_PIXELS_CEIL(logical.get_height()));
}

bool LibraryCardLabel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    measure();
    const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
    const int width = get_allocated_width() - inset();
    const int height = get_allocated_height();
    if (_iconSize > 0) {
        // Where an image beside the label would centre it.
        const Gdk::RGBA ink = get_style_context()->get_color(get_state_flags());
        const int scale = std::max(1, get_scale_factor());
        paintTintedIcon(cr, tintedSymbolicIcon(_icon, _iconSize, ink, scale), rtl ? width + _iconGap : 0,
                        (height - _iconSize) / 2, scale);
        if (!rtl) cr->translate(inset(), 0);
    }
    fitTo(width);
    Pango::Rectangle ink, logical;
    _layout->get_extents(ink, logical);
    PangoRectangle box = *logical.gobj();
    // A label gives its layout the allocation's width, which its alignment
    // places a line that fits in; this one keeps its single line and
    // paints it where that line would be, as Pango places it.
    int lineOffset = 0;
    if (_layoutWidth < 0 && (get_line_wrap() || get_ellipsize() != Pango::ELLIPSIZE_NONE)) {
        const int room = width * PANGO_SCALE;
        switch (_layout->get_alignment()) {
            case Pango::ALIGN_CENTER:
                lineOffset = (room - box.width) / 2;
                if (((room | box.width) & (PANGO_SCALE - 1)) == 0) lineOffset = PANGO_UNITS_ROUND(lineOffset);
                break;
            case Pango::ALIGN_RIGHT: lineOffset = room - box.width; break;
            case Pango::ALIGN_LEFT: break;
        }
        box.x += lineOffset;
    }
    pango_extents_to_pixels(&box, nullptr);
    const float xalign = rtl ? 1.0f - get_xalign() : get_xalign();
    const double x = std::floor(xalign * (width - box.width) - box.x);
    const double y = std::floor((height - box.height) * get_yalign());
    get_style_context()->render_layout(cr, x + static_cast<double>(lineOffset) / PANGO_SCALE, y, _layout);
    return true;
}

void LibraryCardLabel::on_style_updated() {
    Gtk::Label::on_style_updated();
    _measure.reset();
}

void LibraryCardLabel::on_direction_changed(Gtk::TextDirection previous) {
    Gtk::Label::on_direction_changed(previous);
    _measure.reset();
}

void LibraryCardLabel::on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) {
    Gtk::Label::on_screen_changed(previous);
    _measure.reset();
}

}  // namespace bramet
