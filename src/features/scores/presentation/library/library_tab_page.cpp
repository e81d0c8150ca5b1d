#include "features/scores/presentation/library/library_tab_page.hpp"

#include <gtkmm/settings.h>

#include "core/providers/app_providers.hpp"
#include "core/providers/subscriptions.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "features/collections/domain/collection_display_name.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/scores/presentation/library/library_providers.hpp"
#include "features/scores/presentation/library/score_library_list.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_locale.hpp"

namespace bramet {
namespace {

class LibraryTabHost : public Gtk::Box {
public:
    explicit LibraryTabHost(ProviderScope& scope)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
          _scope(scope),
          _scores(scope.get(currentCollectionScoresProvider)),
          _collections(scope.get(collectionsProvider)),
          _current(scope.get(currentCollectionUuidProvider)),
          _tags(scope.get(tagListControllerProvider)),
          _filters(scope.get(libraryFiltersProvider)),
          _settings(scope.get(appSettingsProvider)) {
        set_name("library_tab");
        pack_start(_list, Gtk::PACK_EXPAND_WIDGET);
        const auto refresh = [this](const auto&) { update(); };
        _subscriptions += _scores.state().signalChanged().connect(refresh);
        _subscriptions += _collections.state().signalChanged().connect(refresh);
        _subscriptions += _current.state().signalChanged().connect(refresh);
        _subscriptions += _tags.state().signalChanged().connect(refresh);
        _subscriptions += _filters.state().signalChanged().connect(refresh);
        _subscriptions += _settings.state().signalChanged().connect(refresh);
        _subscriptions +=
            Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme().signal_changed().connect(
                [this] { update(); });
        _list.signalOpen().connect([this](const Score&, const std::string& uuid) { open(uuid); });
        _list.signalToggle().connect([this](const std::string& uuid) {
            if (!_selection.erase(uuid)) _selection.insert(uuid);
            update();
        });
        _list.signalClearFilters().connect([this] { _filters.clear(); });
        update();
        show_all_children();
    }

protected:
    bool on_key_press_event(GdkEventKey* event) override {
        // Esc clears a selection before anything goes back.
        if (event->keyval == GDK_KEY_Escape && !_selection.empty()) {
            _selection.clear();
            update();
            return true;
        }
        return Gtk::Box::on_key_press_event(event);
    }

private:
    void open(const std::string& uuid) {
        _scope.get(scoreRepositoryProvider).markAsAccessed(uuid, [](Outcome<std::monostate>) {});
        _scope.get(appRouterProvider).push("/score/" + uuid);
    }

    void update() {
        LibraryListInputs in;
        const auto& settings = _settings.state().get();
        const AppSettings values = settings.value() ? *settings.value() : AppSettings{};
        in.sortBy = values.sortBy;
        in.ascending = values.sortAscending;
        in.showCovers = values.showCovers;
        in.notation = values.defaultChordNotation;
        in.accidentals = values.defaultAccidentals;
        in.localeName = resolveAppLocale(values.localeCode, systemLanguageNames());
        in.filters = _filters.value();
        in.selection = _selection;
        in.tags = _tags.value().value().value_or(nullptr);
        in.songs = _scores.value().value().value_or(nullptr);
        if (!in.songs) in.songs = std::make_shared<const std::vector<Score>>();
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
        const bool dark = Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme().get_value();
        in.theme = AppTheme::theme({.brightness = dark ? Brightness::dark : Brightness::light});
        _list.setInputs(std::move(in));
    }

    ProviderScope& _scope;
    CurrentCollectionScores& _scores;
    CollectionsHolder& _collections;
    CurrentCollectionUuidHolder& _current;
    TagListController& _tags;
    LibraryFiltersNotifier& _filters;
    AppSettingsNotifier& _settings;
    std::set<std::string> _selection;
    ScoreLibraryList _list;
    Subscriptions _subscriptions;
};

}  // namespace

Gtk::Widget* buildLibraryTabPage(const RouteState& state, ProviderScope& scope) {
    // A scope without a library (the shell's own previews) keeps the plain page.
    if (!scope.exists(appDatabaseProvider)) {
        try {
            scope.get(appDatabaseProvider);
        } catch (const ProviderError&) {
            return buildPlaceholderPage("Homepage", state);
        }
    }
    auto* host = Gtk::manage(new LibraryTabHost(scope));
    host->show();
    return host;
}

}  // namespace bramet
