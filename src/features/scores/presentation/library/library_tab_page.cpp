/*
 * Builds the library tab around a song list that is fed from one place. The host listens to the
 * holders of scores, collections, tags, filters, settings, theme and messages, and a change in one
 * of them runs update(), which gathers a complete set of inputs and hands it to the list. The
 * list's signals come back to the host, which opens songs and artists, prefetches on press and
 * keeps the selection. A scope that cannot provide a database gets a placeholder page instead.
 */
#include "features/scores/presentation/library/library_tab_page.hpp"


#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/score_by_id.hpp"
#include "core/providers/subscriptions.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/keys.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/import/presentation/views/add_new_score_bottom_sheet.hpp"
#include "features/collections/domain/collection_display_name.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/scores/presentation/library/artist_route_args.hpp"
#include "features/scores/presentation/library/library_providers.hpp"
#include "features/scores/presentation/library/score_library_list.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {
namespace {

class LibraryTabHost : public Gtk::Box {
public:
    // The holders are kept as references into the scope, so the scope must outlive this widget.
    explicit LibraryTabHost(ProviderScope& scope)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
          _scope(scope),
          _scores(scope.get(currentCollectionScoresProvider)),
          _collections(scope.get(collectionsProvider)),
          _current(scope.get(currentCollectionUuidProvider)),
          _tags(scope.get(tagListControllerProvider)),
          _filters(scope.get(libraryFiltersProvider)),
          _settings(scope.get(appSettingsProvider)),
          _theme(scope.get(themeDataProvider)),
          _messages(scope.get(appMessagesProvider)) {
        set_name("library_tab");
        pack_start(_list, Gtk::PACK_EXPAND_WIDGET);
        // Generic because the signals carry different types. The value is ignored, since update()
        // reads all holders afresh.
        const auto refresh = [this](const auto&) { update(); };
        // While the library loads, the first page paints the screen.
        if (_scores.value().isLoading()) {
            // Fetched only if the library is still loading at construction; otherwise `_firstPage`
            // stays null and update() skips it.
            _firstPage = scope.get(libraryFirstPageProvider).watch();
            _subscriptions += _firstPage->state().signalChanged().connect(refresh);
        }
        _subscriptions += _scores.state().signalChanged().connect(refresh);
        _subscriptions += _collections.state().signalChanged().connect(refresh);
        _subscriptions += _current.state().signalChanged().connect(refresh);
        _subscriptions += _tags.state().signalChanged().connect(refresh);
        _subscriptions += _filters.state().signalChanged().connect(refresh);
        _subscriptions += _settings.state().signalChanged().connect(refresh);
        _subscriptions += _theme.signalChanged().connect(refresh);
        _subscriptions += _messages.signalChanged().connect(refresh);
        _list.setCoverCache(&scope.get(coverCacheProvider));
        _list.signalOpen().connect([this](const Score& song, const std::string& uuid) { open(song, uuid); });
        _list.signalPressed().connect([this](const Score& song, const std::string& uuid) { prefetch(song, uuid); });
        _list.signalOpenArtist().connect([this](const LibraryArtist& artist) {
            _scope.get(appRouterProvider).push("/artist", ArtistRouteArgs{artist.name, true});
        });
        _list.signalAdd().connect([this] { showAddSongSheet(_scope); });
        _list.signalToggle().connect([this](const std::string& uuid) {
            // erase() returns how many entries it removed, so 0 means the song was not selected
            // and is added. With {a} selected, toggling a gives an empty set and toggling b gives
            // {a, b}.
            if (!_selection.erase(uuid)) _selection.insert(uuid);
            update();
        });
        _list.signalClearFilters().connect([this] { _filters.clear(); });
        // Fills the list for the first time, as the signals report only later changes.
        update();
        show_all_children();
    }

protected:
    bool on_key_press_event(GdkEventKey* event) override {
        // Esc clears a selection before anything goes back.
        if (event->keyval == GDK_KEY_Escape && !_selection.empty()) {
            _selection.clear();
            update();
            // Stops the key here, so this Esc only clears the selection. The next one finds it
            // empty and is passed on.
            return true;
        }
        return Gtk::Box::on_key_press_event(event);
    }

private:
    void open(const Score& song, const std::string& uuid) {
        // The outcome is ignored and not waited for, so a failure to record the access does not
        // keep the song from opening.
        _scope.get(scoreRepositoryProvider).markAsAccessed(uuid, [](Outcome<std::monostate>) {});
        // Any content other than a PDF is reported as chordpro.
        const bool pdf = std::holds_alternative<PdfContent>(song.content());
        songOpened(*analyticsOf(&_scope), pdf ? SongKind::pdf : SongKind::chordpro, SongOpenedFrom::library);
        _scope.get(appRouterProvider).push("/score/" + uuid);
    }

    // On press, before the tap is known: the version into the library cache
    // and the cover decoded at the song screen's size.
    void prefetch(const Score& song, const std::string& uuid) {
        // Comes before the cover checks, so the version is prefetched even when covers are
        // switched off or the song has none.
        prefetchScoreForViewer(_scope, uuid);
        const auto& path = song.coverArtPath();
        if (!_settingsValues().showCovers || !path || path->empty()) return;
        precacheCovers(_scope.get(coverCacheProvider), _scope.get(timerSourceProvider), {*path}, 80,
                       get_scale_factor(), [] {});
    }

    // Gives default settings until the stored ones have loaded, so update() can run at any time.
    AppSettings _settingsValues() const {
        const auto& settings = _settings.state().get();
        return settings.value() ? *settings.value() : AppSettings{};
    }

    // Starts from empty inputs each time, so nothing is left over from an earlier state. A holder
    // without a value yet leaves a default or a null pointer, and the list is still filled.
    void update() {
        LibraryListInputs in;
        const AppSettings values = _settingsValues();
        // Only a starting value: in a numbered collection "title" becomes "number" further down,
        // while any other order is kept.
        in.sortBy = values.sortBy;
        in.ascending = values.sortAscending;
        in.showCovers = values.showCovers;
        in.notation = values.defaultChordNotation;
        in.accidentals = values.defaultAccidentals;
        in.localeName = AppLocalizations::of(_messages).localeName();
        in.filters = _filters.value();
        in.selection = _selection;
        in.tags = _tags.value().value().value_or(nullptr);
        in.songs = _scores.value().value().value_or(nullptr);
        // The full library wins as soon as it has a value. Until then the first page stands in,
        // and `partial` is set only if that page really supplied songs.
        if (!in.songs && _firstPage) {
            in.songs = _firstPage->value().value().value_or(nullptr);
            in.partial = in.songs != nullptr;
        }
        // With neither source ready the list gets an empty vector, so `songs` is never null when
        // it is handed over.
        if (!in.songs) in.songs = std::make_shared<const std::vector<Score>>();
        // Name and numbering come from the summary whose uuid matches the current one. If the uuid
        // or the collections are not known yet, or none matches, both keep their defaults.
        if (const auto& uuid = _current.value().value()) {
            if (const auto& list = _collections.value().value()) {
                for (const auto& summary : *list) {
                    if (summary.collection.uuid() != *uuid) continue;
                    in.collectionName = collectionDisplayName(in.localeName, summary.collection);
                    in.numbered = summary.collection.numbered();
                }
            }
        }
        // A numbered collection lists by number unless the user chose otherwise.
        if (in.numbered && in.sortBy == "title") in.sortBy = "number";
        in.theme = _theme.get();
        _list.setInputs(std::move(in));
    }

    ProviderScope& _scope;
    CurrentCollectionScores& _scores;
    CollectionsHolder& _collections;
    CurrentCollectionUuidHolder& _current;
    TagListController& _tags;
    LibraryFiltersNotifier& _filters;
    AppSettingsNotifier& _settings;
    ThemeDataHolder& _theme;
    AppMessages& _messages;
    std::set<std::string> _selection;
    std::shared_ptr<LibraryFirstPage> _firstPage;
    ScoreLibraryList _list;
    // Declared last so that it is destroyed first, before the list and the selection that its
    // handlers use.
    Subscriptions _subscriptions;
};

}  // namespace

Gtk::Widget* buildLibraryTabPage(const RouteState& state, ProviderScope& scope) {
    // A scope without a library (the shell's own previews) keeps the plain page.
    if (!scope.exists(appDatabaseProvider)) {
        // Called only for its effect: exists() may be false for a database that has not been
        // created yet, so this tries to create it, and a ProviderError selects the placeholder.
        try {
            scope.get(appDatabaseProvider);
        } catch (const ProviderError&) {
            return buildPlaceholderPage("Homepage", state);
        }
    }
    // Managed, so the container that takes the page also deletes it.
    auto* host = Gtk::manage(new LibraryTabHost(scope));
    // Ctrl+N opens the same sheet as the list's add signal. The handler holds the scope by
    // reference.
    attachDesktopShortcuts(*host, scope.get(windowKeysProvider), scope.get(appRouterProvider),
                           {{GDK_KEY_n, GDK_CONTROL_MASK, [&scope] { showAddSongSheet(scope); }}});
    host->show();
    return host;
}

}  // namespace bramet
