/*
 * Draws a song key as a small rounded badge whose colors follow from the key's text. The key is
 * mapped to a palette index, and the palette color is then picked for the theme's brightness and
 * ink mode. Size is worked out when the key is set, colors at each draw, so a theme change needs
 * only a redraw. Measuring and drawing share one layout helper, which keeps the text and its box
 * in step.
 */
#include "features/songs/presentation/key_badge.hpp"

#include <pangomm/layout.h>

#include "core/theme/app_surfaces.hpp"
#include "core/theme/cairo_color.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {

namespace {

constexpr int kPadX = 6;
constexpr int kPadY = 2;
constexpr double kRadius = 6;

Glib::RefPtr<Pango::Layout> badgeLayout(Gtk::Widget& widget, const std::string& key) {
    auto layout = widget.create_pango_layout(key);
    Pango::FontDescription font = widget.get_style_context()->get_font();
    font.set_weight(Pango::WEIGHT_BOLD);
    // Multiplies first because this is integer math, where 8 / 10 alone gives 0. A 10 pt font is
    // 10240 Pango units and becomes 8192, which is 8 pt.
    font.set_size(font.get_size() * 8 / 10);
    layout->set_font_description(font);
    return layout;
}

}  // namespace

int keyBadgeIndex(std::string_view key) {
    if (auto pc = ChordTransposer::getPitchClass(key)) return *pc;
    // FNV-1a: stable across runs and machines, unlike std::hash.
    std::uint32_t hash = 2166136261u;
    // Read as unsigned bytes, since a signed char above 127 would be sign-extended and change the
    // hash between platforms.
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 16777619u;
    }
    // The remainder is taken while still unsigned, so it lies in 0 to 11. A hash of 973910158
    // gives 10.
    return static_cast<int>(hash % 12);
}

PaletteColors keyBadgeColors(std::string_view key, Brightness brightness, bool ink) {
    return AppColors::getPaletteColors(keyBadgeIndex(key), brightness, ink, TagColorStyle::highContrast);
}

KeyBadge::KeyBadge(std::string key, ThemeDataHolder& theme) : _key(std::move(key)), _theme(theme) {
    set_name("key_badge");
    set_valign(Gtk::ALIGN_CENTER);
    set_halign(Gtk::ALIGN_START);
    _theme.signalChanged().connect(sigc::hide(sigc::mem_fun(*this, &KeyBadge::queue_draw)));
    get_accessible()->set_name(_key);
    measure();
}

void KeyBadge::setKey(std::string key) {
    _key = std::move(key);
    // The name, the size and the drawing all read the stored key, so it is replaced first. The
    // redraw is asked for explicitly because a new key of the same size changes no size request.
    get_accessible()->set_name(_key);
    measure();
    queue_draw();
}

PaletteColors KeyBadge::colors() const {
    const auto& theme = _theme.get();
    // Without a theme the badge falls back to light, non-ink colors.
    const Brightness brightness = theme ? theme->inputs.brightness : Brightness::light;
    const bool ink = theme && AppSurfaces::isInk(*theme);
    return keyBadgeColors(_key, brightness, ink);
}

void KeyBadge::measure() {
    int w = 0, h = 0;
    badgeLayout(*this, _key)->get_pixel_size(w, h);
    // Text of 20 by 14 pixels asks for 32 by 18.
    set_size_request(w + 2 * kPadX, h + 2 * kPadY);
}

bool KeyBadge::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    cairo_t* cr = context->cobj();
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const auto [background, foreground] = colors();
    const auto& theme = _theme.get();
    const auto inkSide = theme ? AppSurfaces::border(*theme) : std::nullopt;
    // A stroke is centered on its path, so the half-pixel inset puts a 1 px line on whole pixels:
    // at width 32 the path runs from 0.5 to 31.5 and the line covers 0 to 32.
    roundedRectPath(cr, 0.5, 0.5, w - 1, h - 1, kRadius);
    setSourceArgb(cr, background);
    // Keeps the path, which the stroke below reuses for the outline.
    cairo_fill_preserve(cr);
    // The faint outline keeps a pale badge apart from a pale row; ink draws its own border.
    if (inkSide) {
        setSourceArgb(cr, inkSide->color);
        cairo_set_line_width(cr, inkSide->width);
    } else {
        setSourceArgb(cr, foreground, 0.25);
        cairo_set_line_width(cr, 1);
    }
    cairo_stroke(cr);
    auto layout = badgeLayout(*this, _key);
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    setSourceArgb(cr, foreground);
    context->move_to((w - tw) / 2, (h - th) / 2);
    layout->show_in_cairo_context(context);
    return true;
}

}  // namespace bramet
