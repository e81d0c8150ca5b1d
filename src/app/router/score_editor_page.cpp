/*
 * Builds the page that edits a stored song or starts a new one. The route and its extra decide the
 * starting parameters, and the scope's services are then gathered into a set of callbacks through
 * which the editor view reaches the router, sheets, caches and repositories. Pieces the scope
 * lacks are passed as null or their callbacks stay unset. Many callbacks keep references to the
 * scope and the router, so both must outlive the page. A page that pushed the editor and waits for
 * a result is answered through a reply object shared with the save callback.
 */
#include "features/editor/presentation/views/score_editor_page.hpp"

#include "features/ug_import/domain/models/ug_import_records.hpp"
#include "features/ug_import/presentation/widgets/ug_link_hint.hpp"

#include <utility>

#include "core/logging/app_logger.hpp"
#include "core/presentation/app_lifecycle.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "core/providers/preferences_provider.hpp"
#include "features/songs/presentation/providers/score_memory_cache.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/keys.hpp"
#include "core/router/route_state.hpp"
#include "core/services/screen_awake.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/app_data_directory.hpp"
#include "features/app_review/presentation/app_review_providers.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/collections/presentation/editor_collection_pill.hpp"
#include "features/collections/presentation/move_to_collection_sheet.hpp"
#include "features/import/presentation/providers/import_providers.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/songs/domain/models/score_draft.hpp"
#include "features/editor/presentation/providers/editor_providers.hpp"
#include "features/editor/presentation/score_editor_answer.hpp"
#include "features/editor/presentation/views/score_editor_view.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/listening/presentation/score_media_links_sheet.hpp"
#include "core/services/metronome_haptics.hpp"
#include "features/viewer/presentation/metronome/bpm_input_sheet.hpp"
#include "core/providers/steady_clock.hpp"
#include "features/library/presentation/tags/tag_selection_sheet.hpp"
#include "features/setlists/presentation/providers/setlist_new_song.hpp"
#include "core/providers/sync_holds_provider.hpp"
#include "core/providers/app_data_folder_provider.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

// What the editor holds while open: sync waits and the screen stays on.
struct EditorHolds {
    SyncHold sync;
    // Optional because it is filled after the sync hold is taken: if that step throws, the sync
    // hold still stands by itself.
    std::optional<ScreenAwakeWhileShown> awake;
};

// Gives back an audio copy in the app's folder that no stored link names
// (the repository checks its rows and deletes off the main thread).
void discardAudio(const std::shared_ptr<ScoreRepository>& scores, const std::string& path) {
    // The answer comes later, so the path is copied into the callback. A failure is logged and
    // goes no further, since the caller has nothing to wait for.
    scores->discardAudioCopy(path, [path](Outcome<bool> done) {
        if (!done.ok()) AppLogger::warning("could not remove an unsaved audio copy " + path + ": " + done.errorMessage(), "Editor");
    });
}

// Answers the page that pushed the editor once: the saved version, or none
// when the editor goes away without a save.
class EditorReply {
public:
    explicit EditorReply(std::function<void(std::optional<std::string>)> answer) : _answer(std::move(answer)) {}
    // Two copies would each hold the answer and could call it twice, so the object is shared
    // through a pointer instead.
    EditorReply(const EditorReply&) = delete;
    EditorReply& operator=(const EditorReply&) = delete;
    // Covers closing without a save. After an earlier send the stored answer is already empty, and
    // this call does nothing.
    ~EditorReply() { send(std::nullopt); }

    void send(std::optional<std::string> uuid) {
        // The member is emptied before the call, so a second send, or the destructor running while
        // the answer is still executing, finds nothing to call. Example: send("a") delivers "a",
        // and the destructor's later send of none is dropped.
        auto answer = std::exchange(_answer, nullptr);
        if (answer) answer(std::move(uuid));
    }

private:
    std::function<void(std::optional<std::string>)> _answer;
};

}  // namespace

// The router is looked up once, when the opener is made, and kept by reference, so the opener must
// not outlive it.
ScoreEditorOpener scoreEditorOpener(ProviderScope& scope) {
    return [&router = scope.get(appRouterProvider)](const std::string& versionUuid,
                                                     std::function<void(std::optional<std::string>)> done) {
        // The callback travels as the route's extra; buildScoreEditorRoutePage reads it back by
        // the type ScoreEditorAnswer and wraps it in an EditorReply. With versionUuid "abc" the
        // route is /score/abc/edit.
        router.push("/score/" + versionUuid + "/edit", ScoreEditorAnswer{std::move(done)});
    };
}

// Works in three steps: read the route into params, collect the services into deps, then hand both
// to the view. The required repository and settings are fetched before the view is created, so a
// scope without them gets a placeholder page.
Gtk::Widget* buildScoreEditorRoutePage(const RouteState& state, ProviderScope& scope) {
    ScoreEditorParams params;
    std::shared_ptr<EditorReply> reply;
    // This route edits a stored version and needs its id. The other branch starts a new song, for
    // which no id is read.
    if (state.routeId == "scoreEdit") {
        params.scoreId = state.param("id");
        if (!params.scoreId) return buildEmptyPage();
        // The extra is tested by type: a bool chooses whether saving opens the song, an answer
        // makes the editor reply to its caller, and a draft brings incoming content.
        if (auto open = state.extraAs<bool>()) params.openSongAfterSave = *open;
        if (auto waiting = state.extraAs<ScoreEditorAnswer>()) reply = std::make_shared<EditorReply>(waiting->answer);
        // For a stored version the draft goes into incomingDraft, beside scoreId, rather than into
        // initialScore as for a new song. Saving it leads to the song screen.
        if (auto draft = state.extraAs<ScoreDraft>()) {
            params.incomingDraft = *draft;
            params.openSongAfterSave = true;
        }
    } else {
        params.openSongAfterSave = true;
        // A draft brings settings and the link hint flag along with the song. A bare Score fills
        // in the song alone, and with neither extra the initial values keep their defaults.
        if (auto draft = state.extraAs<ScoreDraft>()) {
            params.initialScore = draft->score;
            params.initialSettings = draft->settings;
            params.showLinkHint = draft->showLinkHint;
        } else if (auto score = state.extraAs<Score>()) {
            params.initialScore = *score;
        }
    }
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
    // Copied now because params is moved into the view at the end, while the save callback needs
    // the value later.
    const bool openSong = params.openSongAfterSave;
    // The app-wide pieces a scope may lack (router tests): the editor does without them.
    const auto maybe = [&scope](const auto& provider) -> decltype(&scope.get(provider)) {
        try {
            return &scope.get(provider);
        } catch (const std::exception&) {
            return nullptr;
        }
    };
    auto* listController = maybe(scoreListControllerProvider);
    auto* collections = maybe(collectionsProvider);
    auto* currentCollection = maybe(currentCollectionUuidProvider);
    auto* snackBars = maybe(snackBarHostProvider);
    // Looked up without the null fallback: the sheets and snack bars below dereference it
    // unchecked, so a scope without timers fails here instead.
    auto* timers = &scope.get(timerSourceProvider);
    auto* cache = maybe(scoreMemoryCacheProvider);
    auto* setlistFlow = maybe(setlistNewSongProvider);
    auto* chooser = maybe(importFileChooserProvider);
    ScoreEditorDeps deps{
        .scores = *scores,
        .settings = *settings,
        .messages = scope.get(appMessagesProvider),
        .editorState = scope.get(editorStateProvider),
        .editorText = scope.get(editorControllerProvider),
        .timers = *timers,
        .close = [&router] { router.pop(); },
        .sheets = maybe(sheetHostProvider),
        .snackBars = snackBars,
        .theme = maybe(themeDataProvider),
        .library = listController ? &listController->state() : nullptr,
        .covers = maybe(coverCacheProvider),
        .scoreSettings = maybe(scoreSettingsRepositoryProvider),
        .router = &router,
        .preferences = maybe(preferencesStoreProvider),
        // A new song opens on its song screen; an edit goes back to where it came from.
        .deleted = [&router] { router.go("/"); },
        // The reply lives as long as the page: going away unsaved answers none.
        .saved = [&router, openSong, reply](const std::string& uuid) {
            // Going to the song address replaces the need to pop, hence the early return: a pop
            // after it would act on the song's page, not on the editor.
            if (openSong) {
                router.go("/score/" + uuid);
                return;
            }
            // Answered before the page closes: popping it may end this call's owner.
            if (reply) reply->send(uuid);
            router.pop();
        },
    };
    deps.tags = maybe(tagListControllerProvider);
    // The tag sheet needs both the tag list and a sheet host; with either absent pickTags stays
    // unset.
    if (deps.tags && deps.sheets) {
        deps.pickTags = [&scope](std::vector<std::string> current) {
            return TagSelectionBottomSheet::show(scope, std::move(current));
        };
    }
    if (deps.sheets) {
        auto clock = scope.share(steadyClockProvider);
        auto* haptics = maybe(metronomeHapticsProvider);
        // The clock is captured as a shared pointer and so lives as long as this callback. The
        // haptics pointer may be null and is passed on as it is.
        deps.pickTempo = [sheets = deps.sheets, timers, clock, haptics, &scope](std::optional<int> bpm,
                                                                                 std::optional<std::string> signature) {
            auto now = [clock] { return std::chrono::duration_cast<TempoTime>(clock->now().time_since_epoch()); };
            // The messages are read at each opening, so the sheet uses the language current at
            // that moment and not the one from when the page was built.
            return BpmInputBottomSheet::show(*sheets,
                                             BpmInputSheetView::Deps{.l10n = scope.get(appMessagesProvider).current(),
                                                                     .timers = *timers,
                                                                     .now = now,
                                                                     .haptics = haptics},
                                             bpm, std::move(signature));
        };
    }
    deps.collectionPill = [&scope](const CollectionSummary& summary, std::function<void()> onTap) -> Gtk::Widget* {
        return Gtk::make_managed<EditorCollectionPill>(scope, summary, std::move(onTap));
    };
    deps.pickCollection = [&scope](std::string current) {
        // The count is 1 because the editor moves the single song it has open.
        return MoveToCollectionSheet::show(scope, {.count = 1, .currentUuid = std::move(current)});
    };
    // These point at the controllers' own state, not at copies made here, so the view can follow
    // later changes. Null means the scope has no such controller.
    deps.collections = collections ? &collections->state() : nullptr;
    deps.currentCollection = currentCollection ? &currentCollection->state() : nullptr;
    // The app data folder is worked out once, while the page is built; the services themselves are
    // put together anew at each call. Capturing the shared repository keeps it alive for a discard
    // asked for later.
    deps.linkServices = [chooser, scores, snackBars, timers, appData = appDataFolderOf(scope)] {
        MediaLinksSheetServices services;
        services.readClipboardText = &readSystemClipboardText;
        // Without a file chooser pickAudio stays empty, while the other services are still filled
        // in.
        if (chooser) {
            services.pickAudio = [chooser, appData](auto done) {
                auto audio = std::make_shared<LocalAudioFileService>(*chooser, [appData] { return appData; });
                // The callback captures the audio service itself. Without that, the last shared
                // pointer would go when this function returns, possibly before the picker has
                // answered.
                audio->pickAndSaveAudio([audio, done](std::optional<PickedAudioResult> picked, std::exception_ptr error) {
                    done(std::move(picked), error);
                });
            };
        }
        services.showMessage = [snackBars, timers](const std::string& text) {
            // With no snack bar host the message is dropped silently.
            if (snackBars) showAutoSnackBar(*snackBars, *timers, {.text = text});
        };
        services.discardAudioCopy = [scores](const std::string& path) { discardAudio(scores, path); };
        services.watchAddressOf = [](const std::string& id) { return "https://www.youtube.com/watch?v=" + id; };
        return services;
    };
    deps.discardAudioCopy = [scores](const std::string& path) { discardAudio(scores, path); };
    // Set only when the SQLite repository is available, since this call is made on that class and
    // not through the shared ScoreRepository interface.
    if (auto* repository = maybe(sqliteScoreRepositoryProvider)) {
        // The repository checks on its worker that no version names the copy first.
        deps.discardPdfCopy = [repository](const std::string& path) {
            repository->discardUnsavedPdfCopy(path, [path](Outcome<bool> outcome) {
                if (!outcome.ok()) {
                    AppLogger::warning("could not remove an unsaved PDF copy " + path + ": " + outcome.errorMessage(),
                                       "Editor");
                }
            });
        };
    }
    // The caller sees an opaque pointer, but a shared pointer made from EditorHolds still destroys
    // it as that type. Dropping the last copy therefore ends both holds.
    deps.holdWhileOpen = [&scope]() -> std::shared_ptr<void> {
        auto holds = std::make_shared<EditorHolds>();
        try {
            // Sync is held first. If the screen lookup then throws, the sync hold is still
            // returned; if this line throws, the caller gets a holder with nothing in it, and
            // editing goes on either way.
            holds->sync = scope.get(syncHoldsProvider).hold("editor aperto");
            holds->awake.emplace(scope.get(screenAwakeProvider), scope.get(appLifecycleProvider));
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("no hold while editing: ") + e.what(), "Editor");
        }
        return holds;
    };
    deps.takeImportAttribution = [&scope]() -> std::optional<ImportAttribution> {
        return scope.get(importAttributionProvider).take();
    };
    // Three separate try blocks keep the follow-ups independent: when the cover lookup throws, the
    // song is still counted for analytics and for the review prompt. None of these exceptions
    // reaches the caller.
    deps.newSongStored = [&scope](const Score& stored, const std::optional<ImportAttribution>& attribution) {
        try {
            // A song that already has a cover path skips the lookup, so its cover is not searched
            // for again.
            if (!stored.coverArtPath()) {
                scope.get(coverArtAutoFetchRequestProvider).request(stored.uuid());
                scope.get(coverArtFetchProvider).get(stored.uuid());
            }
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("no cover lookup for the new song: ") + e.what(), "Editor");
        }
        try {
            scope.get(analyticsReporterProvider).editorSongAdded(attribution);
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("the new song was not counted: ") + e.what(), "Editor");
        }
        // Counted toward the review prompt; it never fails and is not awaited.
        try {
            (void)scope.get(appReviewServiceProvider).recordSongAdded();
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("the new song was not counted for the review prompt: ") + e.what(), "Editor");
        }
    };
    if (cache) deps.forgetVersions = [cache](const std::vector<std::string>& uuids) { cache->removeAll(uuids); };
    // The cache gets its own const Score object, so it does not depend on the lifetime of the
    // record passed in.
    if (cache) deps.written = [cache](const Score& record) { cache->put(std::make_shared<const Score>(record)); };
    deps.files = maybe(importFileServiceProvider);
    if (setlistFlow) {
        deps.addToWaitingSetlist = [setlistFlow](const std::string& uuid, SetlistNewSong::Added done) {
            setlistFlow->addSaved(uuid, std::move(done));
        };
    }
    deps.openSetlist = [&router](const std::string& setlist) { router.go("/setlists/" + setlist); };
    // The page key is copied because the callback runs after this function has returned, when the
    // state reference may no longer be valid.
    deps.openWebImport = [&router, editorPage = state.pageKey](ScoreEditorDeps::WebVersionRequest asked) {
        // Back to the editor first: the import screens (results, versions) leave.
        const auto backToEditor = [&router, editorPage] {
            // The key is compared before popping, so the editor itself stays. With editor, results
            // and versions on the stack, two pops run and the third check stops. The loop also
            // ends when there is no top route or a pop is refused.
            while (router.topState() && router.topState()->pageKey != editorPage && router.pop()) {
            }
        };
        UGImportRequest request;
        request.query = asked.query;
        request.targetScore = asked.target;
        // The import screens leave before the draft is delivered, so the editor is on top again
        // when it receives the content.
        request.onDraft = [backToEditor, onDraft = asked.onDraft](const ScoreDraft& draft) {
            backToEditor();
            onDraft(draft);
        };
        // Here the editor is asked before anything is popped, because a false answer must leave
        // the import screens in place.
        request.onExistingVersion = [backToEditor, onExisting = asked.onExistingVersion](const std::string& uuid) {
            // Only a version this editor holds is handled here; the screen opens any other.
            if (!onExisting(uuid)) return false;
            backToEditor();
            return true;
        };
        // Pushed rather than replaced, so the editor and its unsaved text stay beneath the import
        // screens for backToEditor to return to.
        router.push("/web-import", request);
    };
    deps.linkHint = [&scope, timers](std::function<void()> onClose,
                                     std::function<void(const std::string&)> openLink) -> Gtk::Widget* {
        return Gtk::make_managed<UgLinkHint>(UgLinkHint::Deps{.l10n = scope.get(appMessagesProvider).get(),
                                                              .timers = *timers,
                                                              .readClipboard = &readSystemClipboardText,
                                                              .onClose = std::move(onClose),
                                                              .openLink = std::move(openLink)});
    };
    // The web import takes the editor's place: Back from it goes where the editor would have.
    deps.openSongLink = [&router](const std::string& link) { router.replace("/web-import", link); };
    // Both structs are moved into the view, so neither may be read below this line. The view is
    // managed, and its container will delete it.
    auto* view = Gtk::manage(new ScoreEditorView(std::move(deps), std::move(params)));
    // Ctrl+S saves while the editor is the top route, wherever the focus is, also while typing.
    if (auto* keys = maybe(windowKeysProvider)) {
        // The shortcut calls the view through a plain pointer and is attached to that same view; a
        // scope without window keys simply has no Ctrl+S here.
        attachDesktopShortcuts(*view, *keys, router, {{GDK_KEY_s, GDK_CONTROL_MASK, [view] { view->saveScore(); }}});
    }
    view->show();
    return view;
}

}  // namespace bramet
