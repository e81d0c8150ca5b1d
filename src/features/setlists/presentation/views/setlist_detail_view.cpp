#include "features/setlists/presentation/views/setlist_detail_view.hpp"

#include <algorithm>
#include <any>

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include "core/data/database/app_database.hpp"
#include "core/data/preferences/preferences_store.hpp"
#include "core/layout/animator.hpp"
#include "core/layout/swipe_enabled.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/presentation/widgets/confirm_sheet.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/cover_viewer_page.hpp"
#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/icon_button.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/reorderable_list.hpp"
#include "core/presentation/widgets/selection_bar.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/post_back.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/providers/worker_task.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/router.hpp"
#include "core/services/native_file_chooser.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/app_data_directory.hpp"
#include "core/utils/short_date.hpp"
#include "features/songs/presentation/song_adder.hpp"
#include "features/covers/presentation/cover_image_processing.hpp"
#include "features/setlists/domain/setlist_colors.hpp"
#include "features/setlists/domain/setlist_dates.hpp"
#include "features/setlists/domain/setlist_timing.hpp"
#include "features/setlists/presentation/providers/live_index_notifier.hpp"
#include "features/setlists/presentation/providers/setlist_detail_controller.hpp"
#include "features/setlists/presentation/providers/setlist_new_song.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/utils/setlist_feedback.hpp"
#include "features/setlists/presentation/utils/setlist_labels.hpp"
#include "features/setlists/presentation/views/edit_setlist_sheet.hpp"
#include "features/setlists/presentation/views/setlist_add_songs_sheet.hpp"
#include "features/setlists/presentation/widgets/setlist_cover.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"
#include "features/setlists/presentation/widgets/setlist_item_tile.hpp"
#include "features/setlists/presentation/widgets/setlist_pause_sheet.hpp"
#include "features/setlists/presentation/widgets/setlist_set_header_row.hpp"
#include "features/setlists/presentation/widgets/setlist_share_bottom_sheet.hpp"
#include "l10n/app_localizations.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"
#include "core/providers/app_data_folder_provider.hpp"

namespace bramet {

namespace {

using namespace std::chrono_literals;

constexpr const char* kSwipeHintKey = "setlist_swipe_hint_shown";

const AppLocalizations& detailL10nOf(ProviderScope& scope) { return scope.get(appMessagesProvider).current(); }

bool containsUuid(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::string removedName(const AppLocalizations& l, const SetlistItem& item) {
    if (item.kind != SetlistItemKind::song) return setlistNonSongTitle(l, item);
    if (item.score) return item.score->title();
    return pick(l, {"Song not found", "Canci\u00f3n no encontrada", "Brano non trovato"});
}

bool isDark(ProviderScope& scope) {
    auto theme = scope.get(themeDataProvider).get();
    return theme && theme->isDark();
}

std::string undoLabel(const AppLocalizations& l) { return pick(l, {"Undo", "Deshacer", "Annulla"}); }

std::string removedCountText(const AppLocalizations& l, std::size_t n) {
    if (n == 1) {
        return pick(l, {"Removed 1 song from setlist", "Se quit\u00f3 1 canci\u00f3n de la setlist",
                        "Rimosso 1 brano dalla scaletta"});
    }
    const std::string count = std::to_string(n);
    return pick(l, {"Removed ", "Se quitaron ", "Rimossi "}) + count +
           pick(l, {" songs from setlist", " canciones de la setlist", " brani dalla scaletta"});
}

// Runs the removals one after the other, each after the previous answered;
// stops at the first failure and tells which were removed.
void removeInOrder(std::shared_ptr<SetlistDetailController*> controller, std::vector<SetlistItem> items,
                   std::size_t next, std::vector<SetlistItem> removed,
                   std::function<void(std::vector<SetlistItem>, std::exception_ptr)> done) {
    if (next >= items.size()) return done(std::move(removed), nullptr);
    const std::string uuid = items[next].uuid;
    (*controller)->removeItem(uuid, [controller, items, next, removed, done](Outcome<std::monostate> outcome) mutable {
        if (!outcome.ok()) return done(std::move(removed), outcome.error());
        removed.push_back(items[next]);
        removeInOrder(controller, std::move(items), next + 1, std::move(removed), std::move(done));
    });
}

Task<void> storeSetlist(std::shared_ptr<SetlistRepository> store, Setlist setlist) {
    Completer<void> done;
    store->updateSetlist(std::move(setlist), [done](Outcome<std::monostate> outcome) mutable {
        if (outcome.ok()) {
            done.complete();
        } else {
            done.fail(outcome.error());
        }
    });
    auto task = done.task();
    co_await task;
}

// The swipe hint's slide: out to 22 % of the width easing out over the
// first 35 % of the time, back easing in over the rest.
double hintShare(double t) {
    if (t < 0.35) return 0.22 * curves::easeOutCubic(t / 0.35);
    const double back = (t - 0.35) / 0.65;
    return 0.22 * (1 - back * back * back);
}

}  // namespace

SetlistDetailView::SetlistDetailView(ProviderScope& scope, std::string setlistUuid)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _scope(scope), _scopeLife(scope.lifetime()), _uuid(std::move(setlistUuid)) {
    set_name("setlist_detail_view");
    get_style_context()->add_class("bramet-page");

    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    // Room for the floating top bar.
    content->set_margin_top(72);

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    header->set_name("setlist_detail_header");
    header->get_style_context()->add_class("setlist-detail-header");
    header->set_margin_start(20);
    header->set_margin_end(20);
    header->set_margin_bottom(16);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    texts->set_valign(Gtk::ALIGN_CENTER);
    _title = Gtk::make_managed<Gtk::Label>();
    _title->set_name("setlist_detail_title");
    _title->set_xalign(0);
    _title->set_line_wrap(true);
    _title->get_style_context()->add_class("title");
    _description = Gtk::make_managed<Gtk::Label>();
    _description->set_name("setlist_detail_description");
    _description->set_xalign(0);
    _description->set_line_wrap(true);
    _description->set_no_show_all(true);
    _description->get_style_context()->add_class("description");
    _summary = Gtk::make_managed<Gtk::Label>();
    _summary->set_name("setlist_detail_summary");
    _summary->set_xalign(0);
    _summary->set_line_wrap(true);
    _summary->get_style_context()->add_class("summary");
    texts->pack_start(*_title, Gtk::PACK_SHRINK);
    texts->pack_start(*_description, Gtk::PACK_SHRINK);
    texts->pack_start(*_summary, Gtk::PACK_SHRINK);
    header->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    _cover = Gtk::make_managed<SetlistCover>(scope, SetlistCoverInputs{.setlistUuid = _uuid, .size = 72});
    _cover->set_name("setlist_detail_cover");
    _cover->set_valign(Gtk::ALIGN_START);
    _cover->add_events(Gdk::BUTTON_RELEASE_MASK);
    _cover->signal_button_release_event().connect([this](GdkEventButton* event) {
        if (event->button != GDK_BUTTON_PRIMARY) return false;
        openCoverPage();
        return true;
    });
    header->pack_end(*_cover, Gtk::PACK_SHRINK);
    content->pack_start(*header, Gtk::PACK_SHRINK);

    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    card->set_name("setlist_detail_card");
    card->get_style_context()->add_class("setlist-detail-card");
    _body = Gtk::make_managed<Gtk::Stack>();
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->start();
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    _body->add(*spinner, "loading");
    _error = Gtk::make_managed<Gtk::Label>();
    _error->set_name("setlist_detail_error");
    _error->set_line_wrap(true);
    _error->set_justify(Gtk::JUSTIFY_CENTER);
    _body->add(*_error, "error");
    _body->add(*Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL), "empty");
    _scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    _scroller->set_name("setlist_detail_list");
    _scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    _list = Gtk::make_managed<ReorderableList>([this](int from, int to) { moveRow(from, to); });
    _list->set_margin_top(8);
    _list->setTrailingSpace(80);
    _scroller->add(*_list);
    _body->add(*_scroller, "list");
    card->pack_start(*_body, Gtk::PACK_EXPAND_WIDGET);
    content->pack_start(*card, Gtk::PACK_EXPAND_WIDGET);

    _bars = Gtk::make_managed<Gtk::Stack>();
    _bars->set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
    _bars->set_valign(Gtk::ALIGN_START);
    buildTopBar();
    auto* scaffold = Gtk::make_managed<FloatingScaffold>(*content, _bars, nullptr, true);
    pack_start(*scaffold, Gtk::PACK_EXPAND_WIDGET);

    _subscriptions += scope.get(setlistsProvider).state().signalChanged().connect(
        sigc::hide(sigc::mem_fun(*this, &SetlistDetailView::refresh)));
    _subscriptions += scope.get(setlistDetailProvider, _uuid)
                          .state()
                          .signalChanged()
                          .connect(sigc::hide(sigc::mem_fun(*this, &SetlistDetailView::itemsDelivered)));
    _subscriptions += scope.get(liveIndexProvider, _uuid).state().signalChanged().connect(
        sigc::hide(sigc::mem_fun(*this, &SetlistDetailView::refresh)));
    _subscriptions += scope.get(setlistReopenAddSongsProvider).state().signalChanged().connect(
        sigc::hide(sigc::mem_fun(*this, &SetlistDetailView::reopenAddSongsIfAsked)));
    _subscriptions += scope.get(appRouterProvider).signalChanged().connect(
        sigc::mem_fun(*this, &SetlistDetailView::reopenAddSongsIfAsked));
    _subscriptions += scope.get(appMessagesProvider).signalChanged().connect(sigc::hide([this] {
        buildTopBar();
        _builtItems = std::make_shared<const std::vector<SetlistItem>>();
        _tileStates.clear();
        _heldStates.clear();
        refresh();
    }));
    signal_realize().connect([this] { installSetlistCss(*this); });

    // The hint is given on one opening only: the key is written before it plays.
    if (auto preferences = scope.share(preferencesStoreProvider)) {
        auto read = runOnWorkerThread([preferences] { return preferences->getBool(kSwipeHintKey) == true; });
        read.onDone([this, read, preferences, alive = _alive] {
            bool shown = true;
            try {
                shown = read.result();
            } catch (const std::exception& e) {
                AppLogger::warning(std::string("swipe hint flag not read: ") + e.what(), "Setlists");
            }
            if (shown) return;
            auto write = runOnWorkerThread([preferences] { preferences->setBool(kSwipeHintKey, true); });
            write.onDone([write] {
                if (write.failed()) {
                    try {
                        write.result();
                    } catch (const std::exception& e) {
                        AppLogger::warning(std::string("swipe hint flag not stored: ") + e.what(), "Setlists");
                    }
                }
            });
            if (!*alive) return;
            _showSwipeHint = true;
            buildRows();
        });
    }
    show_all();
    refresh();
    reopenAddSongsIfAsked();
}

SetlistDetailView::~SetlistDetailView() {
    *_alive = false;
    // A drop made just before the screen closed is still stored.
    sendOrders();
    if (_scopeLife.expired()) return;
    if (_backGuard >= 0) _scope.get(appRouterProvider).removeBackGuard(_backGuard);
    if (!_selected.empty()) _scope.get(isSwipeEnabledProvider).set(true);
}

void SetlistDetailView::buildTopBar() {
    for (auto* child : _bars->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    const AppLocalizations& l = detailL10nOf(_scope);
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->set_name("setlist_detail_top_bar");
    bar->set_margin_start(16);
    bar->set_margin_end(16);
    bar->set_margin_top(8);
    bar->set_margin_bottom(8);
    auto* start = Gtk::make_managed<FloatingIsland>();
    start->set_valign(Gtk::ALIGN_CENTER);
    start->append(*makeIconButton("setlist_detail_back", "go-previous-symbolic", pick(l, {"Back", "Atr\u00e1s", "Indietro"}),
                                  [this] { _scope.get(appRouterProvider).back(); }));
    bar->pack_start(*start, Gtk::PACK_SHRINK);

    auto* end = Gtk::make_managed<FloatingIsland>();
    end->set_valign(Gtk::ALIGN_CENTER);
    _edit = setlistIconButton("setlist_detail_edit", "edit", pick(l, {"Edit", "Editar", "Modifica"}),
                              [this] { openEditSheet(); });
    end->append(*_edit);
    auto* add = setlistIconButton("setlist_detail_add_songs", "playlist_add", "", [this] { openAddSongsSheet(); });
    add->set_has_tooltip(false);
    add->get_accessible()->set_name(pick(l, {"Add songs", "A\u00f1adir canciones", "Aggiungi brani"}));
    end->append(*add);
    _share = setlistIconButton("setlist_detail_share", "share", pick(l, {"Share", "Compartir", "Condividi"}),
                               [this] { openShareSheet(); });
    end->append(*_share);
    _live = Gtk::make_managed<Gtk::Button>();
    _live->set_name("setlist_detail_live");
    auto* liveBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    liveBox->pack_start(*Gtk::make_managed<AppIcon>("play_arrow", 20), Gtk::PACK_SHRINK);
    liveBox->pack_start(*Gtk::make_managed<Gtk::Label>(pick(l, {"Live", "Directo", "Live"})), Gtk::PACK_SHRINK);
    _live->add(*liveBox);
    _live->get_style_context()->add_class("setlist-filled");
    _live->set_valign(Gtk::ALIGN_CENTER);
    _live->signal_clicked().connect([this] { goLive(); });
    end->append(*_live);
    bar->pack_end(*end, Gtk::PACK_SHRINK);
    for (auto* w : {static_cast<Gtk::Widget*>(_edit), static_cast<Gtk::Widget*>(_share), static_cast<Gtk::Widget*>(_live)}) {
        w->set_no_show_all(true);
    }
    _bars->add(*bar, "normal");

    auto* remove = setlistIconButton("setlist_detail_delete", "delete", pick(l, {"Delete", "Eliminar", "Elimina"}),
                                     [this] { deleteSelected(); });
    remove->get_style_context()->add_class("error");
    _selectionBar = Gtk::make_managed<SelectionAppBar>(
        l, SelectionAppBar::Parts{.onCancel = [this] { clearSelection(); }, .actions = {remove}});
    _selectionBar->set_name("setlist_detail_selection_bar");
    _barCount = -1;
    _bars->add(*_selectionBar, "selection");
    _bars->show_all();
    refreshBars();
}

std::optional<Setlist> SetlistDetailView::record() const {
    const auto& all = _scope.get(setlistsProvider).value();
    if (!all.value()) return std::nullopt;
    for (const auto& s : *all.value()) {
        if (s.uuid == _uuid) return s;
    }
    return std::nullopt;
}

std::optional<int> SetlistDetailView::liveIndex() const { return _scope.get(liveIndexProvider, _uuid).state().get(); }

SetlistDetailController& SetlistDetailView::controller() { return _scope.get(setlistDetailControllerProvider, _uuid); }

const std::vector<SetlistItem>& SetlistDetailView::shownItems() const {
    static const std::vector<SetlistItem> none;
    if (_localItems) return *_localItems;
    const auto& delivered = _scope.get(setlistDetailProvider, _uuid).value();
    return delivered.value() ? *delivered.value() : none;
}

std::string SetlistDetailView::bodyState() const { return _body->get_visible_child_name(); }
std::string SetlistDetailView::titleText() const { return _title->get_text(); }
std::string SetlistDetailView::summaryText() const { return _summary->get_text(); }

void SetlistDetailView::itemsDelivered() {
    const auto& delivered = _scope.get(setlistDetailProvider, _uuid).value();
    // Every list the store delivers wins over the local one, less what a
    // deletion still removes (else its entries would come back one by one).
    if (delivered.hasData()) {
        if (_removing.empty() || !delivered.value()) {
            _localItems.reset();
        } else {
            std::vector<SetlistItem> kept;
            for (const auto& item : *delivered.value()) {
                if (!containsUuid(_removing, item.uuid)) kept.push_back(item);
            }
            _localItems = std::move(kept);
        }
    }
    refresh();
}

void SetlistDetailView::refresh() {
    const AppLocalizations& l = detailL10nOf(_scope);
    refreshHeader();
    refreshBars();
    const auto& delivered = _scope.get(setlistDetailProvider, _uuid).value();
    if (!_localItems) {
        if (delivered.hasError()) {
            _error->set_text(setlistErrorText(_scope, delivered.errorCause()));
            _body->set_visible_child("error");
            return;
        }
        if (delivered.isLoading()) {
            _body->set_visible_child("loading");
            return;
        }
    }
    if (shownItems().empty()) {
        auto* slot = dynamic_cast<Gtk::Box*>(_body->get_child_by_name("empty"));
        for (auto* child : slot->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
        column->set_name("setlist_detail_empty");
        column->set_valign(Gtk::ALIGN_CENTER);
        column->set_halign(Gtk::ALIGN_CENTER);
        auto* icon = Gtk::make_managed<AppIcon>("queue_music", 64);
        icon->get_style_context()->add_class("setlist-empty-icon");
        icon->set_opacity(0.5);
        column->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Label>(pick(
            l, {"No songs in this setlist.", "No hay canciones en esta setlist.", "Nessun brano in questa scaletta."}));
        text->set_name("setlist_detail_empty_text");
        column->pack_start(*text, Gtk::PACK_SHRINK);
        auto* add = Gtk::make_managed<Gtk::Button>();
        add->set_name("setlist_detail_empty_add");
        auto* addBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        addBox->pack_start(*Gtk::make_managed<AppIcon>("add", 20), Gtk::PACK_SHRINK);
        addBox->pack_start(*Gtk::make_managed<Gtk::Label>(pick(l, {"Add song", "A\u00f1adir canci\u00f3n", "Aggiungi brano"})),
                           Gtk::PACK_SHRINK);
        add->add(*addBox);
        add->get_style_context()->add_class("setlist-filled");
        add->set_halign(Gtk::ALIGN_CENTER);
        add->signal_clicked().connect([this] { openAddSongsSheet(); });
        column->pack_start(*add, Gtk::PACK_SHRINK);
        slot->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
        slot->show_all();
        _body->set_visible_child("empty");
        _builtItems = std::make_shared<const std::vector<SetlistItem>>();
        _rows.clear();
        _tileStates.clear();
        _heldStates.clear();
        _list->setRows(0, {});
        return;
    }
    _body->set_visible_child("list");
    buildRows();
}

void SetlistDetailView::refreshHeader() {
    const AppLocalizations& l = detailL10nOf(_scope);
    const auto setlist = record();
    const std::string title = setlist ? setlist->name : "Setlist";
    // A label given its own text again is measured anew with the whole
    // screen: a drop changes none of these.
    auto show = [](Gtk::Label& label, const std::string& text) {
        if (label.get_text() != text) label.set_text(text);
    };
    show(*_title, title);
    const bool described = setlist && setlist->description && !setlist->description->empty();
    show(*_description, described ? *setlist->description : "");
    _description->set_visible(described);
    auto parts = setlistSummaryParts(l, SetlistTotals::of(shownItems()));
    if (setlist && setlist->date) parts.push_back(formatShortDate(l.localeName(), localDayOf(*setlist->date)));
    std::string summary;
    for (const auto& part : parts) summary += (summary.empty() ? "" : "  \u00b7  ") + part;
    show(*_summary, summary);
    auto coverPath = setlist ? setlist->coverPath : std::nullopt;
    auto updated = setlist ? std::optional<std::int64_t>(setlist->updatedAt.microsecondsSinceEpoch() / 1000)
                           : std::nullopt;
    // The cover draws itself anew on every change: only a changed record asks for it.
    auto key = std::make_tuple(coverPath, title, updated);
    if (key == _coverShown) return;
    _coverShown = key;
    _cover->setInputs(
        SetlistCoverInputs{.setlistUuid = _uuid, .coverPath = coverPath, .size = 72, .title = title, .updatedAtMs = updated});
}

void SetlistDetailView::refreshBars() {
    const bool selecting = !_selected.empty();
    _bars->set_visible_child(selecting ? "selection" : "normal");
    // Its count is a label too: told again only when it changes.
    const int count = static_cast<int>(_selected.size());
    if (count != _barCount) {
        _selectionBar->update(count, false);
        _barCount = count;
    }
    const bool available = record().has_value();
    // Songs are counted in what the list shows, so the buttons follow a
    // removal or an undo at once.
    const bool hasSongs = SetlistTotals::of(shownItems()).songCount > 0;
    // These keep out of the bar's show_all (and show_all skips them): shown
    // with their contents, or hidden.
    auto showIf = [](Gtk::Button& button, bool shown) {
        if (shown) {
            if (auto* child = button.get_child()) child->show_all();
            button.show();
        } else {
            button.hide();
        }
    };
    showIf(*_edit, available);
    showIf(*_share, available && hasSongs);
    showIf(*_live, hasSongs);
}

void SetlistDetailView::buildRows() {
    if (_body->get_visible_child_name() != "list") return;
    // One copy of the entries (their versions are shared, not copied).
    auto shown = std::make_shared<const std::vector<SetlistItem>>(shownItems());
    _builtItems = shown;
    const auto& items = *shown;
    _rows = setlistRowsOf(items);
    const auto live = liveIndex();
    const bool selecting = !_selected.empty();
    std::optional<int> hintRow;
    if (_showSwipeHint && !_swipeHintUsed) {
        // Only the first entry row may play it, and only a song with a version.
        for (int r = 0; r < static_cast<int>(_rows.size()); ++r) {
            if (!_rows[static_cast<std::size_t>(r)].item) continue;
            _swipeHintUsed = true;
            const auto& first = items[static_cast<std::size_t>(*_rows[static_cast<std::size_t>(r)].item)];
            if (first.kind == SetlistItemKind::song && first.score) hintRow = r;
            break;
        }
    }
    // A row whose entry, place and state are unchanged is kept as it is:
    // a drop rebuilds only the rows it moved.
    auto rows = std::make_shared<const std::vector<SetlistRowEntry>>(_rows);
    // What each row the list holds was built from: the rows built since the
    // last call, and while that call's rows were still coming (a store's
    // answer right after a drop), the ones it had not come to yet.
    if (!_list->allRowsBuilt()) {
        for (auto& [key, shownThen] : _heldStates) _tileStates.try_emplace(key, std::move(shownThen));
    }
    _heldStates = std::move(_tileStates);
    _tileStates.clear();
    auto previous = std::make_shared<const std::unordered_map<std::string, TileShown>>(_heldStates);
    _list->setRows(static_cast<int>(rows->size()), [this, shown, rows, previous, live, selecting](int r) {
        const auto& entry = (*rows)[static_cast<std::size_t>(r)];
        ReorderableList::Row row;
        // Later rows are built from idle callbacks: none once the app's scope has gone.
        if (_scopeLife.expired()) return row;
        // Whether the row of `key` was built from `shownNow` and can stay.
        auto keep = [&previous, this](const std::string& key, TileShown shownNow) {
            auto it = previous->find(key);
            const bool same = it != previous->end() && it->second == shownNow && _list->holdsRow(key);
            _tileStates[key] = std::move(shownNow);
            return same;
        };
        if (entry.header) {
            // A set's header stays while its number and length do.
            const SetlistSetBlock& block = *entry.header;
            row.key = "set_" + std::to_string(block.number);
            std::size_t state = std::hash<std::string>{}(detailL10nOf(_scope).localeName());
            for (std::size_t part : {std::size_t(block.totalSec), std::size_t(block.songsWithoutDuration)}) {
                state = state * 1000003u ^ part;
            }
            if (keep(row.key, TileShown{.state = state})) return row;
            row.widget = Gtk::make_managed<SetlistSetHeaderRow>(detailL10nOf(_scope), block);
            row.widget->set_margin_start(20);
            row.widget->set_margin_end(20);
            return row;
        }
        const int position = *entry.item;
        const SetlistItem& item = (*shown)[static_cast<std::size_t>(position)];
        const bool isSong = item.kind == SetlistItemKind::song;
        const bool isSelected = containsUuid(_selected, item.uuid);
        const bool isLive = isSong && live && *live == position;
        // A row's place is not part of what it shows (its taps look their
        // entry up when they come): a drop moves the kept row, it builds none.
        // The entry is compared, not hashed: its version is the same record
        // until the store reads it anew, so that costs a pointer test.
        SetlistItem placeless = item;
        placeless.sortOrder = 0;
        std::size_t state = 0;
        for (std::size_t part : {std::size_t(isSelected), std::size_t(isLive), std::size_t(selecting),
                                 std::size_t(live.has_value())}) {
            state = state * 1000003u ^ part;
        }
        row.key = item.uuid;
        if (keep(item.uuid, TileShown{.item = std::move(placeless), .state = state})) return row;
        SetlistItemTile::Parts parts{.item = item,
                                     .isSelected = isSelected,
                                     .liveIndex = isSong ? std::optional<int>(position) : std::nullopt,
                                     .isLive = isLive,
                                     .onLongPress = [this, uuid = item.uuid] { toggleSelection(uuid); }};
        parts.onTap = [this, uuid = item.uuid] { tapItemNamed(uuid); };
        auto* tile = Gtk::make_managed<SetlistItemTile>(_scope, std::move(parts));
        row.widget = tile;
        row.handle = tile->handle();
        row.onDismiss = [this, uuid = item.uuid] {
            // A copy: the removal rebuilds the rows and their entries.
            if (auto position = builtPositionOf(uuid)) removeItem(SetlistItem((*_builtItems)[static_cast<std::size_t>(*position)]));
        };
        row.onActivate = [tile] { tile->tap(); };
        row.onMenu = [tile] { tile->longPress(); };
        return row;
    });
    if (hintRow) startSwipeHint(*hintRow);
}

void SetlistDetailView::startSwipeHint(int row) {
    _hintTimer = _scope.get(timerSourceProvider).startOneShot(700ms, [this, row, alive = _alive] {
        if (!*alive || !get_mapped()) return;
        _hint = std::make_unique<Animator>(900ms, curves::linear);
        _hint->start(*this, [this, row](double t) { _list->peekRow(row, t >= 1 ? 0 : hintShare(t)); });
    });
}

std::optional<int> SetlistDetailView::builtPositionOf(const std::string& itemUuid) const {
    const auto& built = *_builtItems;
    for (std::size_t i = 0; i < built.size(); ++i) {
        if (built[i].uuid == itemUuid) return static_cast<int>(i);
    }
    return std::nullopt;
}

void SetlistDetailView::tapItemNamed(const std::string& itemUuid) {
    const auto position = builtPositionOf(itemUuid);
    if (!position) return;
    // A copy: the tap may rebuild the rows and their entries.
    const SetlistItem item = (*_builtItems)[static_cast<std::size_t>(*position)];
    if (!_selected.empty() || item.kind != SetlistItemKind::song || liveIndex()) return tapItem(item, *position);
    // A song with a version opens live mode at its place now; a missing one does nothing.
    if (!item.score) return;
    _scope.get(appRouterProvider).push("/setlists/" + _uuid + "/live", std::any(*position));
}

void SetlistDetailView::tapItem(const SetlistItem& item, int position) {
    if (!_selected.empty()) return toggleSelection(item.uuid);
    if (item.kind == SetlistItemKind::song) {
        if (liveIndex()) _scope.get(liveIndexProvider, _uuid).jumpTo(position);
        return;
    }
    editNonSong(item);
}

void SetlistDetailView::toggleSelection(const std::string& itemUuid) {
    auto it = std::find(_selected.begin(), _selected.end(), itemUuid);
    if (it == _selected.end()) {
        _selected.push_back(itemUuid);
    } else {
        _selected.erase(it);
    }
    setSwipe();
    refreshBars();
    buildRows();
}

void SetlistDetailView::clearSelection() {
    if (_selected.empty()) return;
    _selected.clear();
    setSwipe();
    refreshBars();
    buildRows();
}

void SetlistDetailView::setSwipe() {
    _scope.get(isSwipeEnabledProvider).set(_selected.empty());
    Router& router = _scope.get(appRouterProvider);
    if (_selected.empty() && _backGuard >= 0) {
        router.removeBackGuard(_backGuard);
        _backGuard = -1;
    } else if (!_selected.empty() && _backGuard < 0) {
        // One back clears the selection; the next leaves.
        _backGuard = router.addBackGuard([this, alive = _alive] {
            if (!*alive || _selected.empty()) return false;
            clearSelection();
            return true;
        });
    }
}

void SetlistDetailView::moveRow(int from, int to) {
    auto moved = movedSetlistItems(*_builtItems, _rows, from, to);
    if (!moved) return;
    _localItems = std::move(*moved);
    refresh();
    // Stored once the frame that shows the move is painted: on a busy core
    // the write would otherwise hold that frame back. Quick drops each send
    // the whole order they showed, in order.
    _unsentOrders.push_back(*_localItems);
    if (!_sendOrders.connected()) {
        _sendOrders = Glib::signal_idle().connect(
            [this] {
                sendOrders();
                return false;
            },
            Glib::PRIORITY_DEFAULT_IDLE);
    }
}

void SetlistDetailView::sendOrders() {
    _sendOrders.disconnect();
    auto orders = std::move(_unsentOrders);
    _unsentOrders.clear();
    if (_scopeLife.expired()) return;
    for (auto& order : orders) {
        // Not awaited: the store settles to the last order sent.
        controller().reorderItems(std::move(order), [scope = &_scope, life = _scopeLife](Outcome<std::monostate> outcome) {
            if (!outcome.ok() && !life.expired()) showSetlistError(*scope, outcome.error());
        });
    }
}

void SetlistDetailView::removeItem(const SetlistItem& item) {
    auto items = shownItems();
    items.erase(std::remove_if(items.begin(), items.end(), [&](const SetlistItem& i) { return i.uuid == item.uuid; }),
                items.end());
    _localItems = items;
    refresh();
    auto* scope = &_scope;
    auto life = _scopeLife;
    controller().removeItem(item.uuid, [this, scope, life, item, alive = _alive](Outcome<std::monostate> outcome) {
        if (life.expired()) return;
        if (!outcome.ok()) {
            showSetlistError(*scope, outcome.error());
            if (*alive) {
                // The row comes back with the store's list.
                _localItems.reset();
                refresh();
            }
            return;
        }
        if (!*alive) return;
        const AppLocalizations& l = detailL10nOf(*scope);
        const std::string text = pick(l, {"Removed \"", "Se quit\u00f3 \"", "Rimosso \""}) + removedName(l, item) +
                                 pick(l, {"\" from setlist", "\" de la setlist", "\" dalla scaletta"});
        auto& controller = scope->get(setlistDetailControllerProvider, item.setlistUuid);
        showAutoSnackBar(scope->get(snackBarHostProvider), scope->get(timerSourceProvider),
                         SnackBar{.text = text,
                                  .actionLabel = undoLabel(l),
                                  .onAction =
                                      [scope, life, item, &controller] {
                                          if (life.expired()) return;
                                          controller.restoreItem(item, [scope, life](Outcome<std::monostate> o) {
                                              if (!o.ok() && !life.expired()) showSetlistError(*scope, o.error());
                                          });
                                      },
                                  .duration = 4s});
    });
}

void SetlistDetailView::deleteSelected() {
    if (_selected.empty()) return;
    const AppLocalizations& l = detailL10nOf(_scope);
    showConfirmSheet(_scope.get(sheetHostProvider), l,
                     ConfirmSheet{.title = pick(l, {"Delete", "Eliminar", "Elimina"}),
                                  .message = deleteItemsQuestion(l, _selected.size()),
                                  .confirmLabel = pick(l, {"Delete", "Eliminar", "Elimina"}),
                                  .cancelLabel = pick(l, {"Cancel", "Cancelar", "Annulla"}),
                                  .destructive = true})
        .then(*this, [this](bool confirmed) {
            if (!confirmed) return;
            const auto items = shownItems();
            std::vector<SetlistItem> removed;
            std::vector<SetlistItem> kept;
            for (const auto& item : items) (containsUuid(_selected, item.uuid) ? removed : kept).push_back(item);
            std::vector<std::string> removing;
            for (const auto& item : removed) removing.push_back(item.uuid);
            _removing.insert(_removing.end(), removing.begin(), removing.end());
            clearSelection();
            _localItems = kept;
            refresh();
            auto* scope = &_scope;
            auto life = _scopeLife;
            auto controller = std::make_shared<SetlistDetailController*>(&this->controller());
            removeInOrder(controller, removed, 0, {},
                          [this, scope, life, controller, alive = _alive, removing](std::vector<SetlistItem> done,
                                                                                     std::exception_ptr error) {
                              if (life.expired()) return;
                              if (*alive) {
                                  for (const auto& uuid : removing) {
                                      auto at = std::find(_removing.begin(), _removing.end(), uuid);
                                      if (at != _removing.end()) _removing.erase(at);
                                  }
                                  // What failed to go comes back with the store's list.
                                  if (error) {
                                      _localItems.reset();
                                      refresh();
                                  }
                              }
                              // Items already removed keep their way back even when a later one failed.
                              if (!done.empty() && *alive) {
                                  const AppLocalizations& l = detailL10nOf(*scope);
                                  showAutoSnackBar(
                                      scope->get(snackBarHostProvider), scope->get(timerSourceProvider),
                                      SnackBar{.text = removedCountText(l, done.size()),
                                               .actionLabel = undoLabel(l),
                                               .onAction =
                                                   [scope, life, controller, done] {
                                                       if (life.expired()) return;
                                                       (*controller)->restoreItems(done, [scope, life](Outcome<std::monostate> o) {
                                                           if (!o.ok() && !life.expired()) {
                                                               showSetlistError(*scope, o.error());
                                                           }
                                                       });
                                                   },
                                               .duration = 4s});
                              }
                              if (error) showSetlistError(*scope, error);
                          });
        });
}

void SetlistDetailView::editNonSong(const SetlistItem& item) {
    SetlistPauseSheet::show(_scope.get(sheetHostProvider), detailL10nOf(_scope), item)
        .then(*this, [this](const std::optional<SetlistItem>& changed) {
            if (!changed) return;
            // Nothing changes here: the store's next list shows the edit.
            controller().updateItem(*changed, [scope = &_scope, life = _scopeLife](Outcome<std::monostate> outcome) {
                if (!outcome.ok() && !life.expired()) showSetlistError(*scope, outcome.error());
            });
        });
}

void SetlistDetailView::openEditSheet() {
    if (auto setlist = record()) EditSetlistSheet::show(_scope, *setlist);
}

void SetlistDetailView::openAddSongsSheet() {
    showSetlistAddSongsSheet(_scope, _uuid, [this, alive = _alive](const std::string& query) {
        // The sheet is closed: the add-song chooser opens over this screen.
        if (!*alive) return;
        _scope.get(songAdderProvider).addSongForSetlist(_scope, _uuid, query, {});
    });
}

void SetlistDetailView::openShareSheet() {
    const auto setlist = record();
    if (!setlist) return;
    SetlistShareBottomSheet::show(_scope, shownItems(), *setlist);
}

void SetlistDetailView::goLive() {
    if (liveIndex()) {
        _scope.get(liveIndexProvider, _uuid).jumpTo(0);
        return;
    }
    _scope.get(appRouterProvider).push("/setlists/" + _uuid + "/live");
}

void SetlistDetailView::openCoverPage() {
    const auto setlist = record();
    if (!setlist) return;
    try {
        auto store = _scope.share(setlistRepositoryProvider);
        auto cache = _scope.share(coverCacheProvider);
        auto theme = _scope.share(themeDataProvider);
        auto sheets = _scope.share(sheetHostProvider);
        auto snackBars = _scope.share(snackBarHostProvider);
        auto timers = _scope.share(timerSourceProvider);
        auto root = _scope.share(rootOverlayProvider);
        if (!store || !cache || !theme || !sheets || !snackBars || !timers || !root) return;
        auto* top = dynamic_cast<Gtk::Window*>(root->get_toplevel());
        auto chooser = std::make_shared<NativeFileChooser>(top ? top->gobj() : nullptr);
        const auto colors = setlistColors(setlist->name, isDark(_scope));
        const std::string uuid = _uuid;
        CoverViewerInputs inputs{
            .title = setlist->name,
            .heroTag = "cover_art_" + uuid,
            .coverPath = setlist->coverPath,
            .fileName = "setlist_" + uuid + ".jpg",
            .placeholderIcon = "queue_music",
            .placeholderBackground = color::Argb(colors.background),
            .placeholderIconColor = color::Argb(colors.frame),
            .updatedAtMs = setlist->updatedAt.microsecondsSinceEpoch() / 1000,
            // The record as it is when the picture is stored, not as it was
            // when the page opened. The page keeps this action, and with it the chooser it uses.
            .coverChanged = [store, cache, chooser, uuid, scope = &_scope,
                             life = _scopeLife](std::optional<std::string> path) -> Task<void> {
                if (path) evictCoverImage(*cache, *path);
                std::optional<Setlist> current;
                if (!life.expired()) {
                    const auto& all = scope->get(setlistsProvider).value();
                    if (all.value()) {
                        for (const auto& s : *all.value()) {
                            if (s.uuid == uuid) current = s;
                        }
                    }
                }
                if (!current) throw RecordNotFoundError("Setlist " + uuid + " not found");
                auto write = storeSetlist(store, current->copyWith({.coverPath = path, .updatedAt = DateTime::nowUtc()}));
                co_await write;
            }};
        CoverViewerServices services{
            .cache = *cache,
            .theme = *theme,
            .sheets = *sheets,
            .snackBars = *snackBars,
            .timers = *timers,
            .chooser = *chooser,
            .l10n = detailL10nOf(_scope),
            .coversFolder = appDataFolderOf(_scope) / "covers",
            .makeCover = [](std::filesystem::path source, std::filesystem::path target) {
                return CoverImageUtils::processAndSaveCover(source, target);
            },
            .nowMs = [] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                    .count();
            }};
        showCoverViewerPage(*root, _scope.get(appRouterProvider), std::move(inputs), std::move(services));
    } catch (const ProviderError& e) {
        AppLogger::warning(std::string("no cover page: ") + e.what(), "Setlists");
    }
}

void SetlistDetailView::reopenAddSongsIfAsked() {
    auto& reopen = _scope.get(setlistReopenAddSongsProvider);
    if (reopen.state().get() != _uuid) return;
    // After the frame, and only while this setlist is the page on top.
    postToMainLoop([this, alive = _alive] {
        if (!*alive) return;
        if (!isSetlistDetailPath(_scope.get(appRouterProvider).location(), _uuid)) return;
        if (_scope.get(setlistReopenAddSongsProvider).take(_uuid)) openAddSongsSheet();
    });
}

Gtk::Widget* buildSetlistDetailRoutePage(const RouteState& state, ProviderScope& scope) {
    const auto id = state.param("id");
    if (!id || id->empty()) return buildEmptyPage();
    try {
        scope.get(appDatabaseProvider);
    } catch (const ProviderError&) {
        return buildPlaceholderPage("SetlistDetailView", state);
    }
    return Gtk::make_managed<SetlistDetailView>(scope, *id);
}

}  // namespace bramet
