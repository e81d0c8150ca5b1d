/*
 * Builds the song editor for a route, turning the route's parameters and extra value into editor
 * parameters and the scope's providers into the editor's dependencies. Missing pieces are handled
 * in three ways: an edit route without an id gives an empty page, a scope without the score
 * repository or the settings gives a placeholder, and optional helpers become null pointers. The
 * callbacks passed along decide where the user lands after closing, deleting or saving.
 */
#include "features/scores/presentation/editor/views/score_editor_page.hpp"

#include "core/presentation/main_app.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/route_state.hpp"
#include "features/scores/data/score_repository.hpp"
#include "features/scores/domain/models/score_draft.hpp"
#include "features/scores/presentation/editor/providers/editor_providers.hpp"
#include "features/scores/presentation/editor/views/score_editor_view.hpp"
#include "features/scores/presentation/library/library_providers.hpp"

namespace bramet {

Gtk::Widget* buildScoreEditorRoutePage(const RouteState& state, ProviderScope& scope) {
    ScoreEditorParams params;
    if (state.routeId == "scoreEdit") {
        params.scoreId = state.param("id");
        if (!params.scoreId) return buildEmptyPage();
        // The extra value of an edit route can be a plain bool that says whether the song screen
        // opens after saving. A ScoreDraft there has the same effect as true; its score is not
        // read in this branch, as the id names what to edit.
        if (auto open = state.extraAs<bool>()) params.openSongAfterSave = *open;
        if (state.extraAs<ScoreDraft>()) params.openSongAfterSave = true;
    } else {
        params.openSongAfterSave = true;
        // A new song can start from a draft or from a bare score, and the draft is tried first.
        // With neither, initialScore keeps its default.
        if (auto draft = state.extraAs<ScoreDraft>()) {
            params.initialScore = draft->score;
        } else if (auto score = state.extraAs<Score>()) {
            params.initialScore = *score;
        }
    }
    // Fetched outside the try block, so a ProviderError raised here reaches the caller. The
    // callbacks below capture this reference, so the router must outlive the view.
    Router& router = scope.get(appRouterProvider);
    std::shared_ptr<ScoreRepository> scores;
    std::shared_ptr<AppSettingsNotifier> settings;
    try {
        scores = scope.share(scoreRepositoryProvider);
        settings = scope.share(appSettingsProvider);
    } catch (const ProviderError&) {
        // A scope without a library (router tests): nothing to edit.
        return buildPlaceholderPage("ScoreEditorView", state);
    }
    // Copied out before params is moved into the view, because the saved callback needs the value
    // long after this function has returned.
    const bool openSong = params.openSongAfterSave;
    // The app-wide pieces a scope may lack (router tests): the editor does without them.
    const auto maybe = [&scope](const auto& provider) -> decltype(&scope.get(provider)) {
        // Only ProviderError becomes a null pointer; other exceptions pass through. The return
        // type follows the provider, so one lambda serves all the optional pieces.
        try {
            return &scope.get(provider);
        } catch (const ProviderError&) {
            return nullptr;
        }
    };
    auto* listController = maybe(scoreListControllerProvider);
    // A managed widget belongs to the container it is added to and is destroyed with it, so the
    // caller must place the returned pointer and not delete it.
    auto* view = Gtk::manage(new ScoreEditorView(
        ScoreEditorDeps{
            .scores = *scores,
            .settings = *settings,
            .messages = scope.get(appMessagesProvider),
            .editorState = scope.get(editorStateProvider),
            .editorText = scope.get(editorControllerProvider),
            .timers = scope.get(timerSourceProvider),
            .close = [&router] { router.pop(); },
            .sheets = maybe(sheetHostProvider),
            .snackBars = maybe(snackBarHostProvider),
            .theme = maybe(themeDataProvider),
            .library = listController ? &listController->state() : nullptr,
            .covers = maybe(coverCacheProvider),
            .scoreSettings = maybe(scoreSettingsRepositoryProvider),
            .router = &router,
            .preferences = maybe(preferencesStoreProvider),
            // A new song opens on its song screen; an edit goes back to where it came from.
            .deleted = [&router] { router.go("/"); },
            .saved = [&router, openSong](const std::string& uuid) {
                // With openSong set, a uuid of "abc" leads to "/score/abc"; otherwise the editor's
                // own route is popped.
                if (openSong) {
                    router.go("/score/" + uuid);
                } else {
                    router.pop();
                }
            },
        },
        std::move(params)));
    view->show();
    return view;
}

}  // namespace bramet
