/*
 * Builds a banner that asks a yes or no question beside a coloured badge, and fits it to the width
 * it is given. The constructor fills in the texts, styles the widgets and packs them with the
 * buttons in the top row. arrangeFor() later moves the button box between that row and the
 * banner's own vertical box, and heightFor() calls it first so that the height it measures belongs
 * to the right arrangement.
 */
#include "features/viewer/presentation/widgets/key_change_banner.hpp"

#include <gtkmm/cssprovider.h>

#include <cstdio>

#include "core/theme/app_colors.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/viewer/presentation/widgets/viewer_texts.hpp"

namespace bramet {

namespace {

// Masks the alpha byte off, so a colour loses its transparency here: 0xFF1A2B3C becomes "#1a2b3c".
std::string bannerCss(color::Argb argb) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(argb & 0xFFFFFF));
    return buf;
}

}  // namespace

KeyChangeBanner::KeyChangeBanner(const ProposalBannerText& text, const AppLocalizations& l10n, const ThemeData& theme)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("key_change_banner");
    get_style_context()->add_class("key-change-banner");
    auto scheme = theme.colorScheme;
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(".key-change-banner { border: 1px solid " + bannerCss(scheme[color::ColorRole::outlineVariant]) +
                             "; border-radius: 12px; padding: 6px 4px 6px 10px; }");
    get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);

    // The degree badge, coloured as the header's key badge of the same text.
    _badge.set_text(text.badge);
    _badge.set_name("key_change_badge");
    auto pitch = ChordTransposer::getPitchClass(text.badge);
    // A badge text without a pitch class still gets a swatch from 0 to 11, taken from its hash, so
    // equal texts share a colour while the program runs.
    int swatch = pitch ? *pitch : static_cast<int>(std::hash<std::string>{}(text.badge) % 12);
    auto colors = AppColors::getPaletteColors(swatch, theme.inputs.brightness, theme.readingStyle.ink,
                                              TagColorStyle::highContrast);
    auto badgeCss = Gtk::CssProvider::create();
    // Ink reading style draws an outline and no fill. Both variants leave the CSS block open; the
    // string added below closes it.
    std::string look = theme.readingStyle.ink
                           ? "label { border: 1.5px solid " + bannerCss(scheme[color::ColorRole::onSurface]) + "; color: " +
                                 bannerCss(scheme[color::ColorRole::onSurface]) + "; "
                           : "label { background-color: " + bannerCss(colors.first) + "; color: " + bannerCss(colors.second) + "; ";
    badgeCss->load_from_data(look + "border-radius: 6px; padding: 2px 6px; font-weight: bold; font-size: 12px; }");
    _badge.get_style_context()->add_provider(badgeCss, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    _badge.set_valign(Gtk::ALIGN_CENTER);

    _question.set_text(pick(l10n, viewer_texts::markKeyChange));
    _question.set_name("key_change_question");
    _question.set_tooltip_text(viewer_texts::keyChangeTooltip(l10n, text.step, text.keyName));
    _question.set_xalign(0);
    _question.set_line_wrap(true);
    _question.get_style_context()->add_class("dim-label");
    _question.get_style_context()->add_class("body-medium");

    _no.set_label(pick(l10n, viewer_texts::no));
    _no.set_name("key_change_no");
    _yes.set_label(pick(l10n, viewer_texts::yes));
    _yes.set_name("key_change_yes");
    for (auto* b : {&_no, &_yes}) {
        b->set_relief(Gtk::RELIEF_NONE);
        b->set_valign(Gtk::ALIGN_CENTER);
    }
    // This packing must agree with the initial _wide = true. Otherwise the first arrangeFor() with
    // a wide width would return early and leave the buttons in the wrong place.
    _buttons.pack_start(_no, Gtk::PACK_SHRINK);
    _buttons.pack_start(_yes, Gtk::PACK_SHRINK);
    _content.pack_start(_badge, Gtk::PACK_SHRINK);
    _content.pack_start(_question, Gtk::PACK_EXPAND_WIDGET);
    _top.pack_start(_content, Gtk::PACK_EXPAND_WIDGET);
    _top.pack_start(_buttons, Gtk::PACK_SHRINK);
    pack_start(_top, Gtk::PACK_SHRINK);
    show_all();
}

void KeyChangeBanner::arrangeFor(double width) {
    // The limit itself counts as wide: 380 gives one row, 379 gives two.
    bool wide = width >= kWideFrom;
    if (wide == _wide) return;
    _wide = wide;
    // The buttons sit in the top row when wide and below it when narrow: taken from where they are.
    if (auto* parent = dynamic_cast<Gtk::Container*>(_buttons.get_parent())) parent->remove(_buttons);
    if (wide) {
        // A GTK widget has one parent at a time, hence the removal above. Packed last, the buttons
        // land after the expanding content.
        _top.pack_start(_buttons, Gtk::PACK_SHRINK);
        _buttons.set_halign(Gtk::ALIGN_FILL);
        _content.set_margin_top(0);
        _content.set_margin_end(0);
    } else {
        // Goes into the outer vertical box, below _top.
        pack_start(_buttons, Gtk::PACK_SHRINK);
        _buttons.set_halign(Gtk::ALIGN_END);
        _content.set_margin_top(4);
        _content.set_margin_end(6);
    }
}

double KeyChangeBanner::heightFor(double width) {
    arrangeFor(width);
    int minimum = 0, natural = 0;
    // The width is cut to whole pixels, so 420.7 is measured as 420.
    get_preferred_height_for_width(static_cast<int>(width), minimum, natural);
    return natural;
}

}  // namespace bramet
