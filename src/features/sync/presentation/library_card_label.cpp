#include "features/sync/presentation/library_card_label.hpp"

#include <algorithm>
#include <map>
#include <string>

#include <pango/pangocairo.h>
#include <pangomm/layout.h>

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

const LibraryCardLabel::Measure& LibraryCardLabel::measure() const {
    const std::string text = get_text();
    // A new text, or a new way to fit it, is measured again.
    const std::string measured = std::to_string(static_cast<int>(get_ellipsize())) + (get_line_wrap() ? "w" : "-") + text;
    if (_measure && _measured == measured) return *_measure;
    auto* self = const_cast<LibraryCardLabel*>(this);
    // In the label's own font: the widget's context follows its style.
    auto context = self->get_pango_context();
    auto layout = Pango::Layout::create(context);
    layout->set_text(text);
    Pango::Rectangle ink, logical;
    layout->get_extents(ink, logical);
    Measure m;
    const std::string fontKey = libraryCardFontKey(context);
    if (get_ellipsize() != Pango::ELLIPSIZE_NONE && !get_line_wrap()) {
        m.minimum = libraryCardEllipsisWidth(context, fontKey);
    } else {
        m.minimum = PANGO_PIXELS_CEIL(libraryCardCharWidth(context, fontKey) * _minimumChars);
    }
    m.natural = std::max(m.minimum, PANGO_PIXELS_CEIL(logical.get_width()));
    m.unwrappedHeight = PANGO_PIXELS_CEIL(logical.get_height());
    _measure = m;
    _measured = measured;
    return *_measure;
}

void LibraryCardLabel::get_preferred_width_vfunc(int& minimum, int& natural) const {
    const Measure& m = measure();
    minimum = m.minimum;
    natural = m.natural;
}

void LibraryCardLabel::get_preferred_height_vfunc(int& minimum, int& natural) const {
    // Without a width a label answers with its text on as few lines as it
    // takes (its layout at its narrowest, which it also makes, goes unused).
    minimum = natural = measure().unwrappedHeight;
}

void LibraryCardLabel::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    const Measure& m = measure();
    // As wide as the text or wider, or on one line whatever its width: it
    // lies as it was measured.
    if (width >= m.natural || !get_line_wrap()) {
        minimum = natural = m.unwrappedHeight;
        return;
    }
    Gtk::Label::get_preferred_height_for_width_vfunc(width, minimum, natural);
}

void LibraryCardLabel::on_style_updated() {
    Gtk::Label::on_style_updated();
    _measure.reset();
}

}  // namespace bramet
