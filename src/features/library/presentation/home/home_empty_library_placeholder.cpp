/*
 * Builds the whole welcome in its constructor: a centred column of title, subtitle and three cards
 * inside a scroller that moves only vertically. Colours come from the current theme where there is
 * one, and each card carries its own tap action, towards the song adder or the router. No widget
 * is kept in a member; the containers own them, and the actions hold references to the scope and
 * the router, which must outlive the cards.
 */
#include "features/library/presentation/home/home_empty_library_placeholder.hpp"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/screen_css.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_colors.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/songs/presentation/song_adder.hpp"
#include "core/presentation/widgets/import_source_card.hpp"
#include "features/library/presentation/home/home_texts.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/bind_text.hpp"

namespace bramet {
namespace {

// The names with @ are GTK named colours, so a theme that defines them has to be in force for
// these rules to work.
constexpr const char* kHomeEmptyLibraryPlaceholderCss = R"(
.home-welcome-title { font-size: 28px; font-weight: 700; color: @on_surface; }
.home-welcome-subtitle { color: @on_surface_variant; }
)";

}  // namespace

HomeEmptyLibraryPlaceholder::HomeEmptyLibraryPlaceholder(ProviderScope& scope) {
    installScreenCss(*this, "home_welcome", kHomeEmptyLibraryPlaceholderCss);
    set_name("home_empty_library");
    // Without horizontal scrolling the column gets the scroller's width, which makes the labels
    // wrap. Their natural height is not passed on, so a long text scrolls instead of asking for a
    // taller panel.
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    set_propagate_natural_height(false);
    AppMessages& messages = scope.get(appMessagesProvider);
    // There may be no theme; the palette is then asked for light colours without ink, and the
    // middle card keeps the two fixed colours set below.
    const auto theme = scope.get(themeDataProvider).get();
    const Brightness brightness = theme && theme->isDark() ? Brightness::dark : Brightness::light;
    const bool ink = theme && theme->ink.enabled;

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_halign(Gtk::ALIGN_FILL);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(24);
    // Larger than the top margin on purpose of balance: with 80 below and 24 above, the centred
    // content sits (80 - 24) / 2 = 28 pixels above the middle.
    column->set_margin_bottom(80);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_name("home_welcome_title");
    title->get_style_context()->add_class("home-welcome-title");
    title->set_line_wrap(true);
    title->set_justify(Gtk::JUSTIFY_CENTER);
    bindText(*title, messages, home_texts::welcomeTitle);
    auto* subtitle = Gtk::make_managed<Gtk::Label>();
    subtitle->set_name("home_welcome_subtitle");
    subtitle->get_style_context()->add_class("home-welcome-subtitle");
    subtitle->set_line_wrap(true);
    subtitle->set_justify(Gtk::JUSTIFY_CENTER);
    subtitle->set_margin_bottom(16);
    bindText(*subtitle, messages, home_texts::welcomeSubtitle);
    column->pack_start(*title, Gtk::PACK_SHRINK);
    column->pack_start(*subtitle, Gtk::PACK_SHRINK);

    const AppLocalizations& l = messages.current();
    const auto slot0 = AppColors::getPaletteColors(0, brightness, ink);
    const auto slot3 = AppColors::getPaletteColors(3, brightness, ink);
    color::Argb primaryBg = 0xFF6750A4;
    color::Argb primaryFg = 0xFFFFFFFF;
    if (theme) {
        primaryBg = (*theme)[color::ColorRole::primaryContainer];
        primaryFg = (*theme)[color::ColorRole::onPrimaryContainer];
    }
    Router& router = scope.get(appRouterProvider);
    // The order here is the order on screen. The song adder is looked up at the tap, the router
    // already above.
    const ImportSourceCardSpec specs[] = {
        {.name = "home_welcome_bring",
         .title = home_texts::bringTitle(l),
         .subtitle = home_texts::bringText(l),
         .iconName = "go-down-symbolic",
         .background = slot0.first,
         .foreground = slot0.second,
         .onTap = [&scope] { scope.get(songAdderProvider).addSong(scope, SongSources::otherApps); }},
        {.name = "home_welcome_add",
         .title = home_texts::addTitle(l),
         .subtitle = home_texts::addText(l),
         .iconName = "list-add-symbolic",
         .background = primaryBg,
         .foreground = primaryFg,
         .onTap = [&scope] { scope.get(songAdderProvider).addSong(scope, SongSources::all); }},
        {.name = "home_welcome_example",
         .title = home_texts::exampleTitle(l),
         .subtitle = home_texts::exampleText(l),
         .iconName = "star-new-symbolic",
         .background = slot3.first,
         .foreground = slot3.second,
         .onTap = [&router] { router.push("/example"); }},
    };
    for (const auto& spec : specs) {
        column->pack_start(*Gtk::make_managed<ImportSourceCard>(spec), Gtk::PACK_SHRINK);
    }
    // A box cannot scroll by itself, so GTK puts a viewport between it and the scroller.
    add(*column);
    // Shows the content but not the scroller itself; that is left to the code that places it.
    show_all_children();
}

}  // namespace bramet
