/*
 * Builds the general settings screen and keeps it in step with the stored settings. The route
 * function gathers what the view needs from the scope, and the constructor does the first build. A
 * row writes through the settings holder, whose change signal leads either to refreshInPlace(),
 * which only swaps subtitles, or to a full buildContent(). Both take their text from the label
 * functions, so a refreshed row reads like a newly built one. `_shown` holds the settings now on
 * screen, and refreshInPlace() compares against it. State changes of the batch cover search ask
 * for a rebuild as well.
 */
#include "features/settings_screens/presentation/views/settings_appearance_view.hpp"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/presentation/widgets/faded_scroll_view.hpp"
#include "core/presentation/widgets/option_picker_sheet.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/app_theme.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/covers/presentation/cover_art_batch_progress.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/settings_screens/presentation/widgets/color_palette_sheet.hpp"
#include "features/settings/presentation/widgets/settings_tiles.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

// Only the batch search may be missing: its ProviderError is caught and `covers` stays null, while
// one from any other lookup leaves this function. `openColors` keeps a reference to the scope, so
// the scope has to be there whenever the colours row is tapped.
Gtk::Widget* buildSettingsAppearanceRoutePage(const RouteState&, ProviderScope& scope) {
    BatchCoverFetchNotifier* covers = nullptr;
    try {
        covers = &scope.get(batchCoverFetchProvider);
    } catch (const ProviderError&) {
        // A scope without a library (none in the app) has no batch fetch to offer.
    }
    return Gtk::make_managed<SettingsAppearanceView>(SettingsAppearanceView::Deps{
        .page = {scope.get(appSettingsProvider), scope.get(appMessagesProvider), scope.get(themeDataProvider),
                 scope.get(appRouterProvider), scope.lifetime()},
        .sheets = scope.get(sheetHostProvider),
        .covers = covers,
        .openColors = [&scope] { ColorPaletteSheet::show(scope); },
    });
}

// Without a default case the compiler can warn when a new palette has no label here; a value
// outside the enum gets the last return.
std::string colorPaletteLabel(const AppLocalizations& l10n, AppColorPalette palette) {
    switch (palette) {
        case AppColorPalette::bramet: return "Bramet";
        case AppColorPalette::system: return pick(l10n, {"System colors", "Colores del sistema", "Colori del sistema"});
        case AppColorPalette::lavender: return pick(l10n, {"Lavender", "Lavanda", "Lavanda"});
        case AppColorPalette::rose: return pick(l10n, {"Rose", "Rosa", "Rosa"});
        case AppColorPalette::coral: return pick(l10n, {"Coral", "Coral", "Corallo"});
        case AppColorPalette::amber: return pick(l10n, {"Amber", "Ámbar", "Ambra"});
        case AppColorPalette::sage: return pick(l10n, {"Sage", "Salvia", "Salvia"});
        case AppColorPalette::lagoon: return pick(l10n, {"Lagoon", "Laguna", "Laguna"});
        case AppColorPalette::mono: return pick(l10n, {"Black & white", "Blanco y negro", "Bianco e nero"});
    }
    return "Bramet";
}

// A contrast that follows the system adds nothing: lavender gives "Lavender" alone, while lavender
// with high contrast gives "Lavender · high contrast" in English. A contrast outside the enum also
// falls back to the bare palette name.
std::string colorsRowSubtitle(const AppLocalizations& l10n, AppColorPalette palette, AppContrastMode contrast) {
    std::string label = colorPaletteLabel(l10n, palette);
    switch (contrast) {
        case AppContrastMode::system: return label;
        case AppContrastMode::standard:
            return label + " · " + pick(l10n, {"standard contrast", "contraste estándar", "contrasto standard"});
        case AppContrastMode::medium:
            return label + " · " + pick(l10n, {"medium contrast", "contraste medio", "contrasto medio"});
        case AppContrastMode::highContrast:
            return label + " · " + pick(l10n, {"high contrast", "contraste alto", "contrasto alto"});
    }
    return label;
}

// System leaves the switch and shares the final return with values outside the enum, so each input
// gets a label.
std::string themeModeLabel(const AppLocalizations& l10n, AppThemeMode mode) {
    switch (mode) {
        case AppThemeMode::light: return pick(l10n, {"Light", "Claro", "Chiaro"});
        case AppThemeMode::dark: return pick(l10n, {"Dark", "Oscuro", "Scuro"});
        case AppThemeMode::system: break;
    }
    return pick(l10n, {"System", "Sistema", "Sistema"});
}

std::string fontFamilyLabel(const AppLocalizations& l10n, AppFontFamily family) {
    switch (family) {
        case AppFontFamily::atkinsonHyperlegible: return "Atkinson Hyperlegible";
        case AppFontFamily::openDyslexic: return "OpenDyslexic";
        case AppFontFamily::system: break;
    }
    return pick(l10n, {"System default", "Predeterminada del sistema", "Predefinito di sistema"});
}

// The base gets its own copy of `deps.page` before `deps` is moved into `_appearance`, since bases
// are initialised first. `followTheme` keeps its default of false, so a theme change alone does
// not rebuild the page.
SettingsAppearanceView::SettingsAppearanceView(Deps deps)
    : SettingsPage(deps.page, "settings_appearance_view",
                   [](const AppLocalizations& l) { return pick(l, {"General", "General", "Generale"}); }),
      _appearance(std::move(deps)) {
    if (_appearance.covers) {
        // The search row has no update of its own: a start, a step or the end of the batch shows
        // only because the page is built again.
        _subscriptions += _appearance.covers->state().signalChanged().connect(
            sigc::hide(sigc::mem_fun(*this, &SettingsAppearanceView::scheduleRebuild)));
    }
    // The first build has to wait for this constructor: while the base constructor runs,
    // buildContent() is still pure virtual and `_appearance` is not set up.
    rebuildNow();
}

// Offers the three modes with the current one marked, then writes the choice through the settings
// holder. Nothing on the row is touched here: the holder's change comes back through
// refreshInPlace(), which sets the new subtitle. Without loaded settings there is no mode to mark,
// so no sheet opens.
void SettingsAppearanceView::openThemePicker() {
    const auto& state = _deps.settings.state().get();
    if (!state.value()) return;
    const AppLocalizations& l10n = _deps.messages.current();
    std::vector<OptionPickerItem<AppThemeMode>> items;
    for (auto [mode, icon] : {std::pair{AppThemeMode::system, "phone-symbolic"},
                              std::pair{AppThemeMode::light, "weather-clear-symbolic"},
                              std::pair{AppThemeMode::dark, "weather-clear-night-symbolic"}}) {
        items.push_back({mode, OptionPickerRow{.label = themeModeLabel(l10n, mode), .iconName = std::string(icon)}});
    }
    // The callback may run after this function has returned. Capturing this reference binds to the
    // holder it refers to, not to the local name, so it stays usable then.
    AppSettingsNotifier& notifier = _deps.settings;
    OptionPickerBottomSheet<AppThemeMode>::show(_appearance.sheets, l10n, {{std::nullopt, items}},
                                                state.value()->themeMode, pick(l10n, {"Theme", "Tema", "Tema"}))
        .then(*this, [&notifier](const std::optional<AppThemeMode>& mode) {
            if (mode) notifier.updateThemeMode(*mode);
        });
}

// Works as openThemePicker() does. The "Default" badge is fixed text on the Atkinson row and does
// not follow the current choice; the system row passes no family because it names no particular
// font.
void SettingsAppearanceView::openFontPicker() {
    const auto& state = _deps.settings.state().get();
    if (!state.value()) return;
    const AppLocalizations& l10n = _deps.messages.current();
    std::vector<OptionPickerItem<AppFontFamily>> items = {
        {AppFontFamily::atkinsonHyperlegible,
         OptionPickerRow{.label = fontFamilyLabel(l10n, AppFontFamily::atkinsonHyperlegible),
                         .fontFamily = std::string(kAtkinsonFamily),
                         .badge = pick(l10n, {"Default", "Predeterminada", "Predefinito"})}},
        {AppFontFamily::openDyslexic, OptionPickerRow{.label = fontFamilyLabel(l10n, AppFontFamily::openDyslexic),
                                                      .fontFamily = std::string("OpenDyslexic")}},
        {AppFontFamily::system, OptionPickerRow{.label = fontFamilyLabel(l10n, AppFontFamily::system)}},
    };
    AppSettingsNotifier& notifier = _deps.settings;
    OptionPickerBottomSheet<AppFontFamily>::show(_appearance.sheets, l10n, {{std::nullopt, items}},
                                                 state.value()->fontFamily, pick(l10n, {"Font", "Fuente", "Font"}))
        .then(*this, [&notifier](const std::optional<AppFontFamily>& family) {
            if (family) notifier.updateFontFamily(*family);
        });
}

// Builds the batch search row in one of two shapes: a tappable row while no batch runs, or a
// progress row with a stop button. It dereferences `_appearance.covers`, so callers check that
// first, as buildContent() does. Both shapes carry the name "settings_find_covers", so a lookup by
// name finds the row in either state.
Gtk::Widget* SettingsAppearanceView::missingCoversTile(const AppLocalizations& l10n) {
    BatchCoverFetchNotifier& covers = *_appearance.covers;
    const auto& state = covers.value();
    const std::string title = pick(l10n, {"Find missing covers", "Buscar las portadas que faltan",
                                          "Cerca le copertine mancanti"});
    if (state.status != BatchFetchStatus::running) {
        return makeActionTile("settings_find_covers", title,
                              pick(l10n, {"Only for songs that don't have one",
                                          "Solo para las canciones que no tienen una",
                                          "Solo per i brani che non ne hanno una"}),
                              "travel_explore", [&covers] { covers.fetchAll(); }, true);
    }
    auto* progress = Gtk::make_managed<CoverArtBatchProgress>();
    // A snapshot: the next step of the batch is shown by a new widget, built through
    // scheduleRebuild().
    progress->setState(state, l10n.localeName());
    auto* stop = Gtk::make_managed<Gtk::Button>(pick(l10n, {"Stop", "Detener", "Interrompi"}));
    stop->set_name("settings_find_covers_stop");
    stop->set_relief(Gtk::RELIEF_NONE);
    stop->signal_clicked().connect([&covers] { covers.cancel(); });
    auto* icon = Gtk::make_managed<AppIcon>("travel_explore", 24);
    icon->get_style_context()->add_class("bramet-secondary-text");
    auto* tile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
        .title = title, .body = progress, .leading = icon, .trailing = stop, .chevron = false, .bodyBelow = true});
    tile->set_name("settings_find_covers");
    return tile;
}

namespace {

// Searches depth first for the label named "tile_subtitle" below the widget named `row`. `inRow`
// turns true at that widget and is handed down by value, so it holds for its descendants but not
// for its siblings. Looking for "settings_font" thus passes over the "tile_subtitle" of
// "settings_theme". Returns null when the row is absent or has no such label.
Gtk::Label* subtitleOf(Gtk::Widget& widget, const std::string& row, bool inRow = false) {
    inRow = inRow || widget.get_name() == row;
    if (inRow && widget.get_name() == "tile_subtitle") return dynamic_cast<Gtk::Label*>(&widget);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) {
            if (auto* found = subtitleOf(*child, row, inRow)) return found;
        }
    }
    return nullptr;
}

}  // namespace

// Handles the changes that alter subtitles only; false sends onSettingsChanged() to a full
// rebuild. The check copies the new settings, puts the shown theme, palette, contrast, font and
// timestamp back, and compares. With only the font changed the copy equals `_shown` and the rows
// stay; with showCovers changed it differs, as it must, because rows appear or vanish with it.
bool SettingsAppearanceView::refreshInPlace(const AppSettings& settings) {
    if (!_shown || !content()) return false;
    // Put a field back here only if its row is also refreshed further down; otherwise a change to
    // it would pass the comparison and leave old text on screen.
    AppSettings rest = settings;
    rest.themeMode = _shown->themeMode;
    rest.colorPalette = _shown->colorPalette;
    rest.contrastMode = _shown->contrastMode;
    rest.fontFamily = _shown->fontFamily;
    rest.updatedAt = _shown->updatedAt;
    if (!(rest == *_shown)) return false;
    const AppLocalizations& l10n = _deps.messages.current();
    const std::pair<const char*, std::string> subtitles[] = {
        {"settings_theme", themeModeLabel(l10n, settings.themeMode)},
        {"settings_colors", colorsRowSubtitle(l10n, settings.colorPalette, settings.contrastMode)},
        {"settings_font", fontFamilyLabel(l10n, settings.fontFamily)},
    };
    // The row names must match those given in buildContent(). A missing label gives up with false;
    // subtitles already changed by then do no harm, since the full rebuild replaces them.
    for (const auto& [row, text] : subtitles) {
        Gtk::Label* label = subtitleOf(*content(), row);
        if (!label) return false;
        if (label->get_text() != text) label->set_text(text);
    }
    // Set only after the last label is updated, so a failed attempt leaves `_shown` as it was.
    _shown = settings;
    return true;
}

// Builds the page from one settings snapshot. The rows are new widgets each time, and which ones
// exist depends on `showCovers` and on the batch search being available.
Gtk::Widget* SettingsAppearanceView::buildContent(const AppSettings& settings, const AppLocalizations& l10n) {
    _shown = settings;
    AppSettingsNotifier& notifier = _deps.settings;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_name("appearance_content");
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(24);
    column->set_margin_bottom(32);

    column->pack_start(
        *Gtk::make_managed<TileGroup>(std::vector<GroupedTile*>{
            makeActionTile("settings_theme", pick(l10n, {"Theme", "Tema", "Tema"}),
                           themeModeLabel(l10n, settings.themeMode), "contrast", [this] { openThemePicker(); }),
            makeActionTile("settings_colors", pick(l10n, {"Colors and contrast", "Colores y contraste", "Colori e contrasto"}),
                           colorsRowSubtitle(l10n, settings.colorPalette, settings.contrastMode), "palette",
                           [this] {
                               // An empty std::function would throw when called, so without a
                               // handler the tap does nothing.
                               if (_appearance.openColors) _appearance.openColors();
                           }),
        }),
        Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<TileGroup>(std::vector<GroupedTile*>{
                           makeActionTile("settings_font", pick(l10n, {"Font", "Fuente", "Font"}),
                                          fontFamilyLabel(l10n, settings.fontFamily), "font_download",
                                          [this] { openFontPicker(); }),
                       }),
                       Gtk::PACK_SHRINK);

    // Each switch writes straight to the holder. These fields are not among those refreshInPlace()
    // accepts, so a change builds the rows again, and with that the negated value a row tap writes
    // is up to date.
    std::vector<GroupedTile*> switches = {
        makeSwitchTile("settings_greeting", pick(l10n, {"Greeting", "Saludo", "Saluto"}),
                       pick(l10n, {"Show the greeting at the top of the home screen",
                                   "Muestra el saludo en la parte superior del inicio",
                                   "Mostra il saluto in cima alla home"}),
                       "waving_hand", settings.showHomeGreeting,
                       [&notifier](bool v) { notifier.updateShowHomeGreeting(v); }),
        makeSwitchTile("settings_resume",
                       pick(l10n, {"Pick up where you left off", "Retomar donde lo dejaste", "Riprendi da dov'eri"}),
                       pick(l10n, {"Show the card with the last score you opened on the home screen",
                                   "Muestra en el inicio la tarjeta de la última partitura abierta",
                                   "Mostra la scheda dell'ultimo spartito aperto nella home"}),
                       "history", settings.showHomeResume, [&notifier](bool v) { notifier.updateShowHomeResume(v); }),
        makeSwitchTile("settings_usage_tracking",
                       pick(l10n, {"Count the time you play", "Contar el tiempo que tocas", "Conta il tempo che suoni"}),
                       pick(l10n, {"Keeps track of what you play and for how long, so the statistics page has "
                                   "something to show. It never leaves this device.",
                                   "Lleva la cuenta de lo que tocas y durante cuánto tiempo, para que la página de "
                                   "estadísticas tenga algo que mostrar. No sale de este dispositivo.",
                                   "Tiene il conto di cosa suoni e per quanto, così la pagina delle statistiche ha "
                                   "qualcosa da mostrare. Non esce da questo dispositivo."}),
                       "timelapse", settings.usageTrackingEnabled,
                       [&notifier](bool v) { notifier.updateUsageTrackingEnabled(v); }),
        makeSwitchTile("settings_covers", pick(l10n, {"Covers", "Portadas", "Copertine"}),
                       // What the switch does now, not what turning it off would do.
                       settings.showCovers
                           ? pick(l10n, {"Shown in the list and in the song", "Aparecen en la lista y en la canción",
                                         "Compaiono nella lista e nel brano"})
                           : pick(l10n, {"Hidden in the list and in the song",
                                         "No aparecen ni en la lista ni en la canción",
                                         "Non compaiono né nella lista né nel brano"}),
                       "image", settings.showCovers, [&notifier](bool v) { notifier.updateShowCovers(v); }),
    };
    // The row is only left out while covers are hidden; autoFetchCovers itself is not written
    // here.
    if (settings.showCovers) {
        switches.push_back(makeSwitchTile(
            "settings_auto_covers", pick(l10n, {"Automatic covers", "Portadas automáticas", "Copertine automatiche"}),
            pick(l10n, {"Download covers from the network for new songs. You can still download them manually.",
                        "Descarga de la red las portadas de las canciones nuevas. Aun así puedes descargarlas a mano.",
                        "Scarica le copertine dalla rete per i nuovi brani. Puoi comunque scaricarle a mano."}),
            "image_search", settings.autoFetchCovers, [&notifier](bool v) { notifier.updateAutoFetchCovers(v); }));
    }
    // Both conditions matter: `covers` is null in a scope without the batch search, and
    // missingCoversTile() would dereference it.
    if (settings.showCovers && _appearance.covers) {
        if (auto* tile = dynamic_cast<GroupedTile*>(missingCoversTile(l10n))) switches.push_back(tile);
    }
    auto* group = Gtk::make_managed<TileGroup>(switches);
    column->pack_start(*group, Gtk::PACK_SHRINK);
    auto* scroll = Gtk::make_managed<FadedScrollView>(*column);
    scroll->set_name("appearance_list");
    return scroll;
}

}  // namespace bramet
