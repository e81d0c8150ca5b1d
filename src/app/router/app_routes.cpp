// How a screen registers its page: declare its builder in the feature's
// presentation header, e.g.
//   Gtk::Widget* buildScoreRoutePage(const RouteState&, ProviderScope&);
// and put it on the route's line below in place of the placeholder, e.g.
//   {"score", buildScoreRoutePage},
// Edit only your own route's line(s). The wide form's routes show the same
// screens ("wideScore" is the song screen in the library pane, "wideSetlist"
// and "wideLive" the setlist and live mode in the setlists pane): register
// your builder on those lines too. Route ids, patterns and navigators are
// in app_route_table.cpp; a builder returns a Gtk::manage'd widget, reads the
// extra through scope.get(appRouterProvider).carriedExtra().of(state) where
// the table says the extra may come through a redirect, and builds
// buildEmptyPage() when a path parameter it needs is missing.

#include "core/router/app_routes.hpp"

#include <map>

#include <fmt/format.h>
#include <gtkmm/box.h>
#include <glibmm/markup.h>
#include <gtkmm/label.h>

#include "core/layout/tab_shell.hpp"
#include "core/presentation/widgets/floating_island.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/logging/app_logger.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/bind_text.hpp"
#include "l10n/pick.hpp"
#include "core/layout/two_pane.hpp"
#include "features/about/presentation/about_views.hpp"
#include "features/backup/presentation/views/backup_restore_view.hpp"
#include "features/backup/presentation/views/other_backups_view.hpp"
#include "features/import/presentation/views/folder_import_view.hpp"
#include "features/print/presentation/views/score_print_view.hpp"
#include "features/print/presentation/views/setlist_print_view.hpp"
#include "features/pedals/presentation/views/settings_pedal_view.hpp"
#include "features/ug_import/presentation/views/ug_playlist_import_view.hpp"
#include "features/ug_import/presentation/views/ug_search_view.hpp"
#include "features/ug_import/presentation/views/ug_variants_view.hpp"
#include "features/editor/presentation/views/score_editor_page.hpp"
#include "features/library/presentation/home/example_song_view.hpp"
#include "features/library/presentation/artist_view.hpp"
#include "features/library/presentation/library_tab_page.hpp"
#include "features/song/presentation/score_detail_route.hpp"
#include "features/setlists/presentation/views/folder_management_view.hpp"
#include "features/setlists/presentation/views/setlist_detail_view.hpp"
#include "features/setlists/presentation/views/live_mode_route.hpp"
#include "features/setlists/presentation/views/setlists_view.hpp"
#include "features/search/presentation/search_view.hpp"
#include "features/settings_screens/presentation/views/settings_appearance_view.hpp"
#include "features/settings_screens/presentation/views/settings_customization_view.hpp"
#include "features/settings_screens/presentation/views/settings_language_view.hpp"
#include "features/settings_screens/presentation/views/settings_view.hpp"
#include "features/stats/presentation/stats_view.hpp"

namespace bramet {

namespace {

// A page that is not built yet, or the error page, on the floating scaffold
// with a sub-page bar, so its back button leaves it as on any other page.
Gtk::Widget* onSubPageScaffold(Gtk::Widget* body, const std::string& title, ProviderScope& scope) {
    Router& router = scope.get(appRouterProvider);
    auto* bar = Gtk::make_managed<SubPageAppBar>(scope.get(appMessagesProvider).current(), title,
                                                 [&router] { router.back(); });
    auto* page = Gtk::make_managed<FloatingScaffold>(*body, bar);
    page->set_name(body->get_name() + "_scaffold");
    page->show_all();
    return page;
}

PageBuilder placeholder(std::string screenClass) {
    return [screenClass](const RouteState& state, ProviderScope& scope) {
        return onSubPageScaffold(buildPlaceholderPage(screenClass, state), screenClass, scope);
    };
}

const std::map<std::string, PageBuilder>& builders() {
    static const std::map<std::string, PageBuilder> table = {
        {"tabShell", buildTabShellPage},
        {"home", buildLibraryTabPage},
        {"wideLibraryShell", buildWideLibraryShellPage},
        {"wideLibrary", buildWideLibraryEmptyPane},
        {"wideScore", buildScoreDetailRoutePage},
        {"wideSetlistsShell", buildWideSetlistsShellPage},
        {"wideSetlists", buildWideSetlistsEmptyPane},
        {"wideSetlist", buildSetlistDetailRoutePage},
        {"wideLive", buildLiveModeRoutePage},
        {"stats", buildStatsRoutePage},
        {"scoreNew", buildScoreEditorRoutePage},
        {"score", buildScoreDetailRoutePage},
        {"scoreEdit", buildScoreEditorRoutePage},
        {"setlists", buildSetlistsRoutePage},
        {"setlist", buildSetlistDetailRoutePage},
        {"live", buildLiveModeRoutePage},
        {"search", buildSearchRoutePage},
        {"artist", buildArtistRoutePage},
        {"webImport", buildWebImportRoutePage},
        {"webImportPlaylist", buildWebImportPlaylistRoutePage},
        {"importFolder", buildFolderImportRoutePage},
        {"webImportVariants", buildWebImportVariantsRoutePage},
        {"example", buildExampleSongPage},
        {"scorePrint", buildScorePrintRoutePage},
        {"setlistPrint", buildSetlistPrintRoutePage},
        {"settings", buildSettingsRoutePage},
        {"settingsFolders", buildFolderManagementRoutePage},
        {"settingsAppearance", buildSettingsAppearanceRoutePage},
        {"settingsCustomization", buildSettingsCustomizationRoutePage},
        {"settingsLanguage", buildSettingsLanguageRoutePage},
        {"settingsPedal", buildSettingsPedalRoutePage},
        {"settingsAbout", buildAboutRoutePage},
        {"settingsLicenses", buildLicensesRoutePage},
        {"settingsLicenseDetail", buildLicenseDetailRoutePage},
        {"settingsBackup", buildBackupRestoreRoutePage},
        {"settingsBackupOther", buildOtherBackupsRoutePage},
    };
    return table;
}

Gtk::Widget* buildErrorPage(const RouteState& state, AppMessages& messages) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    box->set_name("route_error_page");
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_halign(Gtk::ALIGN_CENTER);
    auto* title = Gtk::manage(new Gtk::Label());
    title->set_name("route_error_title");
    onMessages(*title, messages, [title](const AppLocalizations& l) {
        const auto text = pick(l, {"Page not found", "Página no encontrada", "Pagina non trovata"});
        title->set_markup("<span size='large' weight='bold'>" + Glib::Markup::escape_text(text) + "</span>");
    });
    // The router's own reason is a developer's text: the log keeps it, the
    // page names the address that led nowhere.
    if (!state.error.empty()) AppLogger::warning("No page for " + state.location + ": " + state.error, "Router");
    auto* detail = Gtk::manage(new Gtk::Label());
    detail->set_name("route_error_detail");
    detail->set_selectable(true);
    detail->set_line_wrap(true);
    detail->set_justify(Gtk::JUSTIFY_CENTER);
    bindText(*detail, messages, [location = state.location](const AppLocalizations& l) {
        return pick(l, {"Nothing in the app lives at this address:", "No hay nada en la app en esta dirección:",
                        "Nell'app non c'è niente a questo indirizzo:"}) +
               "\n" + location;
    });
    box->pack_start(*title, Gtk::PACK_SHRINK);
    box->pack_start(*detail, Gtk::PACK_SHRINK);
    box->show_all();
    return box;
}

}  // namespace

Gtk::Widget* buildRoutePage(const RouteState& state, ProviderScope& scope) {
    if (state.routeId == "error") return onSubPageScaffold(buildErrorPage(state, scope.get(appMessagesProvider)), "", scope);
    auto it = builders().find(state.routeId);
    if (it == builders().end()) return onSubPageScaffold(buildPlaceholderPage(state.routeId, state), state.routeId, scope);
    return it->second(state, scope);
}

Gtk::Widget* buildPlaceholderPage(std::string_view screenClass, const RouteState& state) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    box->set_name("placeholder_page");
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_halign(Gtk::ALIGN_CENTER);
    auto* title = Gtk::manage(new Gtk::Label());
    title->set_markup(fmt::format("<span size='x-large' weight='bold'>{}</span>",
                                  Glib::Markup::escape_text(std::string(screenClass)).raw()));
    title->set_name("placeholder_class");
    auto* location = Gtk::manage(new Gtk::Label(state.location));
    location->set_name("placeholder_location");
    std::string args;
    for (const auto& [k, v] : state.arguments()) args += (args.empty() ? "" : ", ") + k + " = " + v;
    auto* arguments = Gtk::manage(new Gtk::Label(args));
    arguments->set_name("placeholder_arguments");
    box->pack_start(*title, Gtk::PACK_SHRINK);
    box->pack_start(*location, Gtk::PACK_SHRINK);
    if (!args.empty()) box->pack_start(*arguments, Gtk::PACK_SHRINK);
    box->show_all();
    return box;
}

Gtk::Widget* buildEmptyPage() {
    auto* box = Gtk::manage(new Gtk::Box());
    box->set_name("empty_page");
    return box;
}

}  // namespace bramet

namespace bramet {

NavigatorView::PageFactory appPageFactory(ProviderScope& scope) {
    return [&scope](const PageEntry& entry) { return buildRoutePage(entry.state, scope); };
}

}  // namespace bramet
