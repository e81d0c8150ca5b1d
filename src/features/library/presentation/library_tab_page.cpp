/*
 * Builds the library tab: the home screen with the collection pieces placed in it and Ctrl+N bound
 * to adding a song. Where no database can be had, a placeholder page takes its place.
 */
#include "features/library/presentation/library_tab_page.hpp"

#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/keys.hpp"
#include "features/library/presentation/home/home_collection_slots.hpp"
#include "features/songs/presentation/song_adder.hpp"
#include "features/library/presentation/home/homepage.hpp"

namespace bramet {

Gtk::Widget* buildLibraryTabPage(const RouteState& state, ProviderScope& scope) {
    // A scope without a library (the shell's own previews) keeps the plain page.
    if (!scope.exists(appDatabaseProvider)) {
        // A database that does not exist yet may still be created by this first get(), so only a
        // ProviderError leads to the placeholder.
        try {
            scope.get(appDatabaseProvider);
        } catch (const ProviderError&) {
            return buildPlaceholderPage("Homepage", state);
        }
    }
    // Managed, so the container the page is put into takes over its ownership.
    auto* home = Gtk::manage(new Homepage(scope));
    placeCollectionPieces(scope, *home);
    auto addSong = [&scope] { scope.get(songAdderProvider).addSong(scope, SongSources::all); };
    attachDesktopShortcuts(*home, scope.get(windowKeysProvider), scope.get(appRouterProvider),
                           {{GDK_KEY_n, GDK_CONTROL_MASK, addSong}});
    home->show();
    return home;
}

}  // namespace bramet
