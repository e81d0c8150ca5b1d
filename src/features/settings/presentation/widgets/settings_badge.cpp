/*
 * Builds a settings row's icon badge as a fixed-size box around a glyph, coloured by a small style
 * sheet made for each badge.
 */
#include "features/settings/presentation/widgets/settings_badge.hpp"

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "core/theme/app_colors.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/app_surfaces.hpp"
#include "core/theme/app_theme.hpp"
#include "core/theme/theme_css.hpp"

namespace bramet {

Gtk::Widget* makeSettingsBadge(const std::string& icon, int pitchClass, const ThemeData* theme) {
    // Without a theme the badge falls back to the light, non-ink colours.
    const Brightness brightness = theme && theme->isDark() ? Brightness::dark : Brightness::light;
    const bool ink = theme && AppSurfaces::isInk(*theme);
    const auto [background, foreground] = AppColors::getPaletteColors(pitchClass, brightness, ink);
    auto* badge = Gtk::make_managed<Gtk::Box>();
    badge->set_name("settings_badge");
    // The 20px radius in the rules is half of this size, which makes the square a circle; change
    // both together.
    badge->set_size_request(40, 40);
    badge->set_halign(Gtk::ALIGN_CENTER);
    badge->set_valign(Gtk::ALIGN_CENTER);
    auto* glyph = Gtk::make_managed<AppIcon>(icon, 22);
    glyph->set_halign(Gtk::ALIGN_CENTER);
    badge->pack_start(*glyph, true, true);
    auto css = Gtk::CssProvider::create();
    std::string rules = "box { background-color: " + ThemeCss::cssColor(background) + "; border-radius: 20px; ";
    if (ink) rules += "border: 1.5px solid " + ThemeCss::cssColor(foreground) + "; ";
    rules += "}\nlabel { color: " + ThemeCss::cssColor(foreground) + "; }";
    css->load_from_data(rules);
    // A provider added to a style context styles that widget alone, not its children, so box and
    // glyph each need it. The priority is one above the application level, so these colours win
    // over sheets installed there.
    badge->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    glyph->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    return badge;
}

}  // namespace bramet
