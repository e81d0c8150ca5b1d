/*
 * Shows the setlists of the current collection as a paged list with multi-selection, under a top
 * bar and a folder bar. Provider signals lead to refresh(), which puts one of four stack children
 * in front: spinner, error, placeholder or list. Rows are made from the copy in _shown, with
 * _built counting how many exist so far; clearing _shown before refresh() forces them to be made
 * anew. _selected drives the bar in front, the swipe flag, the back guard and what a tap on a row
 * means, so code that changes it goes through setSwipe() and refreshBars(). Batch writes run one
 * at a time and check _alive before touching the page again.
 */
#include "features/setlists/presentation/views/setlists_view.hpp"

#include <algorithm>
#include <memory>
#include <string_view>

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include "core/data/services/app_file_cleanup_service.hpp"
#include "core/layout/swipe_enabled.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/confirm_sheet.hpp"
#include "core/presentation/widgets/icon_button.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/selection_bar.hpp"
#include "core/presentation/widgets/selection_picker_sheet.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/router.hpp"
#include "core/text/text.hpp"
#include "core/theme/app_icon.hpp"
#include "features/collections/domain/collection_display_name.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/setlists/presentation/providers/setlists_view_providers.hpp"
#include "core/presentation/storage_error_texts.hpp"
#include "features/setlists/presentation/utils/setlist_feedback.hpp"
#include "features/setlists/presentation/utils/setlist_labels.hpp"
#include "features/setlists/presentation/views/create_setlist_sheet.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"
#include "features/setlists/presentation/widgets/setlist_folder_bar.hpp"
#include "features/setlists/presentation/widgets/setlist_folder_picker.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "features/setlists/presentation/widgets/setlist_picker_rows.hpp"
#include "features/setlists/presentation/widgets/setlists_empty_placeholder.hpp"
#include "l10n/app_localizations.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// About two screens of rows come as the list nears its end; the first frame
// builds only the rows its screen shows (a row is at least this tall).
constexpr std::size_t kRowsPerPage = 16;
constexpr int kRowHeight = 72;

// Looked up on each use, so a text made after a language switch comes out in the new language.
const AppLocalizations& setlistsL10nOf(ProviderScope& scope) { return scope.get(appMessagesProvider).current(); }

bool listContains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Runs `step` for each item in order, each after the previous one answered;
// stops at the first failure.
template <typename T>
void oneAfterAnother(std::shared_ptr<std::vector<T>> items, std::size_t next,
                     std::function<void(const T&, std::function<void(std::optional<std::string>)>)> step,
                     std::function<void(std::optional<std::string>)> done) {
    // Also the way out for an empty list: `done` then gets no error, just as after a full run.
    if (next >= items->size()) return done(std::nullopt);
    // The shared pointer in the callback keeps the items alive until the last answer, however late
    // it comes; `step` gets a reference into that vector.
    step((*items)[next], [items, next, step, done](std::optional<std::string> error) {
        // With three items and a failure on the second, the first stays done, the third is not
        // started, and `done` runs once with the error.
        if (error) return done(error);
        oneAfterAnother(items, next + 1, step, done);
    });
}

}  // namespace

// Widgets come first, then the listeners, then the first refresh, which writes to nearly every
// widget made here.
SetlistsView::SetlistsView(ProviderScope& scope)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _scope(scope), _scopeLife(scope.lifetime()) {
    set_name("setlists_view");
    get_style_context()->add_class("bramet-page");

    _bars = Gtk::make_managed<Gtk::Stack>();
    _bars->set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
    // Needs _bars in place: it fills that stack and ends by choosing the visible bar.
    buildBars();
    pack_start(*_bars, Gtk::PACK_SHRINK);

    pack_start(*Gtk::make_managed<SetlistFolderBar>(scope), Gtk::PACK_SHRINK);

    _body = Gtk::make_managed<Gtk::Stack>();
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->start();
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    _body->add(*spinner, "loading");
    _error = Gtk::make_managed<Gtk::Label>();
    _error->set_name("setlists_error");
    _error->set_line_wrap(true);
    _error->set_justify(Gtk::JUSTIFY_CENTER);
    _body->add(*_error, "error");
    _placeholderSlot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    _body->add(*_placeholderSlot, "placeholder");
    _scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    _scroller->set_name("setlists_list");
    // No sideways scrolling: rows have to fit the page's width.
    _scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    _list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    _list->set_margin_start(8);
    _list->set_margin_end(8);
    _scroller->add(*_list);
    _scroller->get_vadjustment()->signal_value_changed().connect([this] {
        auto adjustment = _scroller->get_vadjustment();
        // Counts in pixels from the end: with 2000 of content and a page of 800, more rows come
        // once the offset passes 600. When every row exists the call returns at once.
        if (adjustment->get_value() + adjustment->get_page_size() > adjustment->get_upper() - 600) buildMoreRows(kRowsPerPage);
    });
    _body->add(*_scroller, "list");
    pack_start(*_body, Gtk::PACK_EXPAND_WIDGET);

    auto& filtered = scope.get(filteredSetlistsProvider);
    auto& current = scope.get(currentCollectionSetlistsProvider);
    // A mem_fun slot on a widget is dropped by sigc when the widget goes, so no connection is kept
    // to undo.
    filtered.state().signalChanged().connect(sigc::hide(sigc::mem_fun(*this, &SetlistsView::refreshWhenShown)));
    current.state().signalChanged().connect(sigc::hide(sigc::mem_fun(*this, &SetlistsView::refreshWhenShown)));
    scope.get(collectionsProvider).state().signalChanged().connect(
        sigc::hide(sigc::mem_fun(*this, &SetlistsView::refreshWhenShown)));
    // The filter itself moves just the bars, whose archive button depends on it; the rows follow
    // the list signals above.
    scope.get(setlistFilterProvider).state().signalChanged().connect(sigc::hide(sigc::mem_fun(*this, &SetlistsView::refreshBars)));
    scope.get(appMessagesProvider).signalChanged().connect(sigc::hide(sigc::mem_fun(*this, &SetlistsView::relabel)));
    // Totals feed every row; read the aggregate now so rows find it running.
    scope.get(setlistSummariesProvider);
    // Read ahead too: addSelectionToFolders takes this state as it stands at that moment and does
    // not wait for it.
    scope.get(allSetlistTagsProvider);
    // A widget is realized once it sits in a toplevel window, so the styles wait for that.
    signal_realize().connect([this] { installSetlistCss(*this); });
    // Must come before refresh(): a GtkStack child has to be visible itself before it can be made
    // the visible one.
    show_all();
    refresh();
}

// Replaces both bars and with them _collection, _archiveButton and _selectionBar, so no pointer to
// the old ones may be kept. The collection line starts out empty and hidden; a refresh() has to
// follow to fill it.
void SetlistsView::buildBars() {
    // Built again on a language switch: the selection bar keeps its texts.
    for (auto* child : _bars->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    const AppLocalizations& l = setlistsL10nOf(_scope);
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    bar->set_name("setlists_top_bar");
    bar->property_margin() = 12;
    bar->set_margin_start(16);
    auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* title = Gtk::make_managed<Gtk::Label>(pick(l, {"Setlists", "Setlists", "Scalette"}));
    title->set_name("setlists_title");
    title->set_xalign(0);
    title->get_style_context()->add_class("headline-small");
    titles->pack_start(*title, Gtk::PACK_SHRINK);
    _collection = Gtk::make_managed<Gtk::Label>();
    _collection->set_name("setlists_collection_line");
    _collection->set_xalign(0);
    _collection->set_ellipsize(Pango::ELLIPSIZE_END);
    _collection->get_style_context()->add_class("bramet-secondary-text");
    // Keeps the show_all() calls from revealing an empty line; refresh() alone decides whether it
    // shows.
    _collection->set_no_show_all(true);
    titles->pack_start(*_collection, Gtk::PACK_SHRINK);
    bar->pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
    auto* create = Gtk::make_managed<Gtk::Button>();
    create->set_name("setlists_create");
    auto* createBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    createBox->pack_start(*Gtk::make_managed<AppIcon>("add", 20), Gtk::PACK_SHRINK);
    createBox->pack_start(*Gtk::make_managed<Gtk::Label>(pick(l, {"Create", "Crear", "Crea"})), Gtk::PACK_SHRINK);
    create->add(*createBox);
    create->set_tooltip_text(pick(l, {"Create Setlist", "Crear setlist", "Crea Scaletta"}));
    create->get_style_context()->add_class("setlist-tonal");
    create->set_valign(Gtk::ALIGN_CENTER);
    create->signal_clicked().connect([this] { openCreateSheet(); });
    bar->pack_start(*create, Gtk::PACK_SHRINK);
    _bars->add(*bar, "normal");

    auto* addToFolder = setlistIconButton("setlists_selection_folder", "create_new_folder",
                                       pick(l, {"Add to folder", "A\u00f1adir a carpeta", "Aggiungi a cartella"}),
                                       [this] { addSelectionToFolders(); });
    // Kept as a member because refreshBars() swaps its icon and tooltip between archive and
    // restore.
    _archiveButton = setlistIconButton("setlists_selection_archive", "archive", pick(l, {"Archive", "Archivar", "Archivia"}),
                                    [this] { archiveToggleSelection(); });
    auto* remove = setlistIconButton("setlists_selection_delete", "delete", pick(l, {"Delete", "Eliminar", "Elimina"}),
                                  [this] { deleteSelection(); });
    remove->get_style_context()->add_class("error");
    _selectionBar = Gtk::make_managed<SelectionAppBar>(
        l, SelectionAppBar::Parts{.onCancel = [this] { clearSelection(); },
                                  .actions = {addToFolder, _archiveButton, remove},
                                  .onToggleAll = [this] { selectAll(); }});
    _selectionBar->set_name("setlists_selection_bar");
    _bars->add(*_selectionBar, "selection");
    // The new bars must be visible before refreshBars() can bring one of them to the front, and
    // that call also writes to the selection bar and archive button made above.
    _bars->show_all();
    refreshBars();
}

SetlistsView::~SetlistsView() {
    *_alive = false;
    // GTK may free the page after its scope began to go: then nothing is left to tell.
    if (_scopeLife.expired()) return;
    // The guard and the swipe flag belong to the scope and would outlast the page: closed in the
    // middle of a selection, it would leave swiping switched off.
    if (_backGuard >= 0) _scope.get(appRouterProvider).removeBackGuard(_backGuard);
    if (!_selected.empty()) _scope.get(isSwipeEnabledProvider).set(true);
}

// The name of the current collection, or nothing while either provider has no value, when there is
// a single collection and so nothing to tell apart, or when the current uuid is not in the list.
std::optional<std::string> SetlistsView::collectionLine() const {
    const auto& collections = _scope.get(collectionsProvider).value();
    const auto& current = _scope.get(currentCollectionUuidProvider).value();
    if (!collections.value() || collections.value()->size() <= 1 || !current.value()) return std::nullopt;
    for (const auto& summary : *collections.value()) {
        if (summary.collection.uuid() == *current.value()) {
            return collectionDisplayName(setlistsL10nOf(_scope).localeName(), summary.collection);
        }
    }
    return std::nullopt;
}

// One of "loading", "error", "placeholder" or "list", the names given in the constructor.
std::string SetlistsView::bodyState() const { return _body->get_visible_child_name(); }

// The bars come first, since refresh() writes into the labels they create. Without the clear,
// showRows() would find an unchanged list and keep the rows with their old texts.
void SetlistsView::relabel() {
    buildBars();
    _shown.clear();
    refresh();
}

namespace {

// The Library tab's places: there the Setlists tab is out of sight.
bool libraryTabInFront(std::string_view location) {
    // The root is compared whole because each location starts with a slash. "/score/12" counts as
    // the Library, "/setlists" does not.
    return location == "/" || location.starts_with("/score/") || location.starts_with("/stats") ||
           location.starts_with("/wide/library");
}

}  // namespace

// With the Library tab in front, this tab takes the setlists' changes when it
// shows again: a sync touching many setlists builds no rows nobody sees, and
// the tab is up to date on its first frame back.
void SetlistsView::refreshWhenShown() {
    // Both conditions are needed: a page that is unmapped while some other place is in front still
    // refreshes right away.
    if (!get_mapped() && libraryTabInFront(_scope.get(appRouterProvider).location())) {
        _staleWhileHidden = true;
        return;
    }
    refresh();
}

// However many changes came in while the page was hidden, they cost one refresh here.
void SetlistsView::on_map() {
    Gtk::Box::on_map();
    if (!_staleWhileHidden) return;
    _staleWhileHidden = false;
    refresh();
}

// Decides what the body shows, in this order: the state of the whole collection, the empty
// collection, the state of the filtered list, the empty filter result, and last the rows. Each
// step may rely on the ones before it having passed.
void SetlistsView::refresh() {
    const AppLocalizations& l = setlistsL10nOf(_scope);
    const auto line = collectionLine();
    _collection->set_text(line.value_or(""));
    _collection->set_visible(line.has_value());
    refreshBars();
    const auto& current = _scope.get(currentCollectionSetlistsProvider).value();
    const auto& filtered = _scope.get(filteredSetlistsProvider).value();
    const auto filter = _scope.get(setlistFilterProvider).state().get();
    auto showPlaceholder = [&](const SetlistFilter& f, std::function<void()> action, std::optional<std::string> name) {
        // The placeholder is made again each time, as its texts and its action depend on the
        // filter.
        for (auto* child : _placeholderSlot->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
        _placeholderSlot->pack_start(*Gtk::make_managed<SetlistsEmptyPlaceholder>(l, f, std::move(action), std::move(name)),
                                     Gtk::PACK_EXPAND_WIDGET);
        _body->set_visible_child("placeholder");
        // Old rows stay in _list out of sight. With _shown empty a scroll signal adds nothing to
        // them, and with _built at 0 the next showRows() destroys them and starts over, even for
        // the same setlists.
        _shown.clear();
        _built = 0;
    };
    // True means the body already shows an error or the spinner and refresh() must stop; the
    // callers dereference the value after a false. _shown is left alone here, so the same list
    // coming back after a reload finds its rows still built.
    auto showState = [&](const AsyncValue<std::vector<Setlist>>& value) {
        // Tested before loading, so a value that carries both shows the error.
        if (value.hasError()) {
            _error->set_text(errorPrefix(l) + errorSentence(value.errorCause(), l.localeName()));
            _body->set_visible_child("error");
            return true;
        }
        if (value.isLoading()) {
            _body->set_visible_child("loading");
            return true;
        }
        return false;
    };
    if (showState(current)) return;
    // Nothing in the collection at all: the one case where the placeholder is also given the
    // collection's name.
    if (filter.kind == SetlistFilter::Kind::all && current.value()->empty()) {
        showPlaceholder(filter, [this] { openCreateSheet(); }, line);
        return;
    }
    if (showState(filtered)) return;
    if (filtered.value()->empty()) {
        std::function<void()> action;
        // Reached with this filter when the collection has setlists but none pass. Kinds other
        // than these two leave the action empty.
        if (filter.kind == SetlistFilter::Kind::all) action = [this] { openCreateSheet(); };
        if (filter.kind == SetlistFilter::Kind::folder) action = [this] { addSetlistsToFolder(); };
        showPlaceholder(filter, std::move(action), std::nullopt);
        return;
    }
    showRows(*filtered.value());
}

// Puts the list in front and either keeps the rows it has or rebuilds them from the first page.
// `setlists` must not be empty: refresh() sends that case to the placeholder.
void SetlistsView::showRows(const std::vector<Setlist>& setlists) {
    _body->set_visible_child("list");
    // An equal list keeps its rows, the pages already built and the scroll position; just the
    // selection marks are brought up to date. Tap handlers are not renewed here, which is why a
    // change of mode clears _shown first.
    if (setlists == _shown && _built > 0) {
        for (auto* row : rows()) row->setSelected(listContains(_selected, row->setlist().uuid));
        return;
    }
    // A copy, because later pages are built from it on scrolling, when the provider may already
    // hold another list.
    _shown = setlists;
    _built = 0;
    for (auto* child : _list->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    // The list itself has no size yet when it first shows: the body it goes
    // in stands for it once laid out (the bars above take their share),
    // else the page's height.
    const int bodyHeight = _body->get_allocated_height();
    // GTK reports a height of 1 for a widget not laid out yet, so anything up to 1 counts as
    // unknown.
    const int height = bodyHeight > 1 ? bodyHeight : get_allocated_height();
    // A height of 700 gives 700 / 72 + 1 = 10 rows, the extra one covering the part row at the
    // bottom. At 2000 the 28 rows are cut to 16, and an unknown height also takes 16.
    buildMoreRows(height > 1 ? std::min(kRowsPerPage, static_cast<std::size_t>(height / kRowHeight + 1)) : kRowsPerPage);
}

// Adds up to `count` rows after the ones already built and moves the bottom space behind them.
// Does nothing once _built has reached the end of _shown.
void SetlistsView::buildMoreRows(std::size_t count) {
    if (_built >= _shown.size()) return;
    // The bottom space goes last: take it off while rows are added.
    auto children = _list->get_children();
    if (!children.empty() && children.back()->get_name() == "setlists_list_end") {
        gtk_widget_destroy(GTK_WIDGET(children.back()->gobj()));
    }
    // With 20 setlists, 10 of them built and 16 asked for, this stops at 20 and adds 10 rows.
    const std::size_t end = std::min(_shown.size(), _built + count);
    for (; _built < end; ++_built) {
        const Setlist& setlist = _shown[_built];
        // Copied for the handlers, which live as long as the row, while _shown can be replaced
        // under them.
        const std::string uuid = setlist.uuid;
        // Settled when the row is made: a row built outside selection mode gets no tap handler
        // from the page, so entering or leaving the mode has to rebuild the rows.
        const bool selecting = !_selected.empty();
        auto* row = Gtk::make_managed<SetlistListItem>(
            _scope, SetlistListItem::Parts{
                        .setlist = setlist,
                        .onTap = selecting ? std::function<void()>([this, uuid] { toggleSelection(uuid); })
                                           : std::function<void()>(),
                        .onLongPress = [this, uuid] { toggleSelection(uuid); },
                        .showDivider = true,
                        .isSelected = listContains(_selected, uuid)});
        _list->pack_start(*row, Gtk::PACK_SHRINK);
    }
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_name("setlists_list_end");
    spacer->set_size_request(-1, 128);
    _list->pack_start(*spacer, Gtk::PACK_SHRINK);
    // GTK 3 widgets start out hidden, and rows added on scrolling come long after the
    // constructor's show_all().
    _list->show_all();
}

void SetlistsView::buildAllRows() {
    // Asking for the full count is enough, since the end is capped: with 16 of 40 built, the
    // remaining 24 are added.
    buildMoreRows(_shown.size());
}

std::vector<SetlistListItem*> SetlistsView::rows() const {
    std::vector<SetlistListItem*> out;
    for (auto* child : _list->get_children()) {
        // The cast passes over the bottom space, which is a plain box in the same list.
        if (auto* row = dynamic_cast<SetlistListItem*>(child)) out.push_back(row);
    }
    return out;
}

// Brings the bars in line with _selected and the filter. It leaves the rows alone, so callers that
// change the selection update those themselves.
void SetlistsView::refreshBars() {
    const AppLocalizations& l = setlistsL10nOf(_scope);
    const bool selecting = !_selected.empty();
    _bars->set_visible_child(selecting ? "selection" : "normal");
    const auto& shown = _scope.get(filteredSetlistsProvider).value();
    // True when the filtered list has a value, is not empty and is wholly selected. The count
    // passed below is that of _selected: with a and b selected and just a in the filter, the bar
    // gets 2 and true.
    bool all = shown.value() && !shown.value()->empty();
    if (shown.value()) {
        for (const auto& s : *shown.value()) all = all && listContains(_selected, s.uuid);
    }
    _selectionBar->update(static_cast<int>(_selected.size()), all);
    // The same test as in archiveToggleSelection(), so the button names what a click will do.
    const bool archived = _scope.get(setlistFilterProvider).state().get().kind == SetlistFilter::Kind::archived;
    _archiveButton->set_tooltip_text(archived ? pick(l, {"Restore", "Restaurar", "Ripristina"})
                                              : pick(l, {"Archive", "Archivar", "Archivia"}));
    if (auto* icon = dynamic_cast<AppIcon*>(_archiveButton->get_child())) icon->setIcon(archived ? "unarchive" : "archive");
}

// Has to run after each change of _selected. Repeating it in the same mode is harmless: -1 in
// _backGuard means no guard is set, so a second one is not added and a missing one is not removed.
void SetlistsView::setSwipe() {
    _scope.get(isSwipeEnabledProvider).set(_selected.empty());
    Router& router = _scope.get(appRouterProvider);
    if (_selected.empty() && _backGuard >= 0) {
        router.removeBackGuard(_backGuard);
        _backGuard = -1;
    } else if (!_selected.empty() && _backGuard < 0) {
        // One back clears the selection; the next leaves.
        _backGuard = router.addBackGuard([this, alive = _alive] {
            // False leaves the back step to the router. clearSelection() below removes this very
            // guard while it runs, so nothing captured may be used after that call.
            if (!*alive || _selected.empty()) return false;
            clearSelection();
            return true;
        });
    }
}

// Adds or removes one setlist. Going from none to one or from one to none changes the mode and
// rebuilds the rows; going from one to two just repaints the marks.
void SetlistsView::toggleSelection(const std::string& uuid) {
    const bool wasSelecting = !_selected.empty();
    auto it = std::find(_selected.begin(), _selected.end(), uuid);
    if (it == _selected.end()) {
        _selected.push_back(uuid);
    } else {
        _selected.erase(it);
    }
    setSwipe();
    refreshBars();
    if (wasSelecting != !_selected.empty()) {
        // Taps change meaning with the mode: rows are made again.
        _shown.clear();
        // `uuid` may belong to the handler of a row that this call destroys, so it must not be
        // read afterwards.
        refresh();
    } else {
        for (auto* row : rows()) row->setSelected(listContains(_selected, row->setlist().uuid));
    }
}

// Works as a toggle over the filtered list and leaves other selected setlists alone. With a, b, c
// shown and a, x selected, the first call gives a, x, b, c and the second leaves x.
void SetlistsView::selectAll() {
    const auto& shown = _scope.get(filteredSetlistsProvider).value();
    if (!shown.value() || shown.value()->empty()) return;
    const bool wasSelecting = !_selected.empty();
    // Settled in a pass of its own before anything changes, as the loop below alters the list it
    // is tested against.
    bool every = true;
    for (const auto& s : *shown.value()) every = every && listContains(_selected, s.uuid);
    for (const auto& s : *shown.value()) {
        if (every) {
            _selected.erase(std::remove(_selected.begin(), _selected.end(), s.uuid), _selected.end());
        } else if (!listContains(_selected, s.uuid)) {
            _selected.push_back(s.uuid);
        }
    }
    setSwipe();
    refreshBars();
    if (wasSelecting != !_selected.empty()) _shown.clear();
    // Needed in both cases: with the mode unchanged, showRows() takes its short way and repaints
    // the marks.
    refresh();
}

// Leaves selection mode, called from the bar, the back guard and the end of each batch. Something
// was selected if it gets past the first line, so the mode changes and the rows must be rebuilt.
void SetlistsView::clearSelection() {
    if (_selected.empty()) return;
    _selected.clear();
    setSwipe();
    refreshBars();
    _shown.clear();
    refresh();
}

void SetlistsView::openCreateSheet() { CreateSetlistSheet::show(_scope, CreateSetlistSheet::Generator::offered); }

void SetlistsView::failed(const std::string& error) { showSetlistError(_scope, error); }

void SetlistsView::archiveToggleSelection() {
    // Under the archived filter the same button restores: the flag is then written as false.
    const bool archive = _scope.get(setlistFilterProvider).state().get().kind != SetlistFilter::Kind::archived;
    // Searched in the full list, because the selection may hold setlists the filter does not show.
    // A uuid no longer found there is skipped.
    const auto& all = _scope.get(setlistsProvider).value();
    auto targets = std::make_shared<std::vector<Setlist>>();
    if (all.value()) {
        for (const auto& uuid : _selected) {
            for (const auto& s : *all.value()) {
                if (s.uuid == uuid) targets->push_back(s.copyWith({.isArchived = archive}));
            }
        }
    }
    auto* scope = &_scope;
    oneAfterAnother<Setlist>(
        targets, 0,
        [scope](const Setlist& s, std::function<void(std::optional<std::string>)> next) {
            scope->get(setlistRepositoryProvider).updateSetlist(s, [next, scope](Outcome<std::monostate> o) {
                next(o.ok() ? std::nullopt : std::optional<std::string>(setlistFailureSentence(*scope, o.error())));
            });
        },
        [this, alive = _alive](std::optional<std::string> error) {
            if (!*alive) return;
            // The selection stays after a failure, including the setlists already written, so the
            // action can be run again as it is.
            if (error) return failed(*error);
            clearSelection();
        });
}

void SetlistsView::addSelectionToFolders() {
    const AppLocalizations& l = setlistsL10nOf(_scope);
    // A snapshot: the picker offers the folders known at this moment.
    const auto folders = _scope.get(allSetlistTagsProvider).state().get();
    if (folders.empty()) {
        showSetlistMessage(_scope, pick(l, {"No folders created", "Ninguna carpeta creada", "Nessuna cartella creata"}));
        return;
    }
    showSetlistFolderPicker(_scope, folders, {})
        .then(*this, [this](const std::optional<std::vector<std::string>>& chosen) {
            if (!chosen || chosen->empty()) return;
            // Read after the picker has closed, so the folders are added to the setlists as they
            // are now, not as they were when it opened.
            const auto& all = _scope.get(setlistsProvider).value();
            auto targets = std::make_shared<std::vector<Setlist>>();
            if (all.value()) {
                for (const auto& uuid : _selected) {
                    for (const auto& s : *all.value()) {
                        if (s.uuid != uuid) continue;
                        auto tags = s.tags;
                        for (const auto& name : *chosen) {
                            // Folders are added and not taken away: a setlist in A with A and B
                            // chosen ends up in A and B, with A listed once.
                            if (!listContains(tags, name)) tags.push_back(name);
                        }
                        targets->push_back(s.copyWith({.tags = tags}));
                    }
                }
            }
            auto* scope = &_scope;
            oneAfterAnother<Setlist>(
                targets, 0,
                [scope](const Setlist& s, std::function<void(std::optional<std::string>)> next) {
                    scope->get(setlistRepositoryProvider).updateSetlist(s, [next, scope](Outcome<std::monostate> o) {
                        next(o.ok() ? std::nullopt : std::optional<std::string>(setlistFailureSentence(*scope, o.error())));
                    });
                },
                [this, scope, alive = _alive](std::optional<std::string> error) {
                    if (!*alive) return;
                    if (error) return failed(*error);
                    clearSelection();
                    showSetlistMessage(*scope, pick(setlistsL10nOf(*scope), {"Folders updated successfully",
                                                                     "Carpetas actualizadas con \u00e9xito",
                                                                     "Cartelle aggiornate con successo"}));
                });
        });
}

void SetlistsView::deleteSelection() {
    if (_selected.empty()) return;
    const AppLocalizations& l = setlistsL10nOf(_scope);
    showConfirmSheet(_scope.get(sheetHostProvider), l,
                     ConfirmSheet{.title = pick(l, {"Delete", "Eliminar", "Elimina"}),
                                  .message = deleteItemsQuestion(l, _selected.size()),
                                  .confirmLabel = pick(l, {"Delete", "Eliminar", "Elimina"}),
                                  .cancelLabel = pick(l, {"Cancel", "Cancelar", "Annulla"}),
                                  .destructive = true})
        .then(*this, [this](bool confirmed) {
            if (!confirmed) return;
            // A copy taken on confirmation, so the run does not depend on what happens to
            // _selected between two deletions.
            auto uuids = std::make_shared<std::vector<std::string>>(_selected);
            auto* scope = &_scope;
            oneAfterAnother<std::string>(
                uuids, 0,
                [scope](const std::string& uuid, std::function<void(std::optional<std::string>)> next) {
                    scope->get(setlistRepositoryProvider).deleteSetlist(uuid, [next, scope](Outcome<std::monostate> o) {
                        if (o.ok()) return next(std::nullopt);
                        try {
                            // An exception_ptr reveals its type only by being thrown again, and
                            // the cleanup failure has to be told apart from the rest.
                            std::rethrow_exception(o.error());
                        } catch (const LocalDataCleanupException& e) {
                            // The setlist is deleted; only its cover file stayed.
                            AppLogger::warning(std::string("setlist cover not removed: ") + e.what(), "Setlists");
                            // Counted as a success, so the remaining setlists are still deleted
                            // and the selection is cleared at the end.
                            next(std::nullopt);
                        } catch (...) {
                            next(setlistFailureSentence(*scope, std::current_exception()));
                        }
                    });
                },
                [this, alive = _alive](std::optional<std::string> error) {
                    if (!*alive) return;
                    if (error) return failed(*error);
                    clearSelection();
                });
        });
}

// Lets the user pick setlists for the folder in the filter, among those of the current collection
// that are not archived. With another kind of filter there is no folder to fill and it returns.
void SetlistsView::addSetlistsToFolder() {
    const auto filter = _scope.get(setlistFilterProvider).state().get();
    if (filter.kind != SetlistFilter::Kind::folder) return;
    const auto& current = _scope.get(currentCollectionSetlistsProvider).value();
    std::vector<Setlist> candidates;
    if (current.value()) {
        for (const auto& s : *current.value()) {
            if (!s.isArchived) candidates.push_back(s);
        }
    }
    // The store gets the offered uuids beside the chosen ones, which lets it tell a setlist left
    // out from one that was not on offer.
    std::vector<std::string> offered;
    for (const auto& s : candidates) offered.push_back(s.uuid);
    const AppLocalizations& l = setlistsL10nOf(_scope);
    using Picker = SelectionPickerSheet<Setlist, std::string>;
    Picker::Config config;
    config.title = pick(l, {"Select setlists", "Seleccionar setlists", "Seleziona scalette"});
    config.searchHint = pick(l, {"Search setlists...", "Buscar setlists...", "Cerca scalette..."});
    config.emptyText = pick(l, {"No results", "Sin resultados", "Nessun risultato"});
    config.items = std::make_shared<const std::vector<Setlist>>(candidates);
    config.keyOf = [](const Setlist& s) { return s.uuid; };
    config.searchTest = [](const Setlist& s, const std::string& query) {
        // A blank query matches each setlist; otherwise the name has to contain the query whatever
        // its case, so "ro" finds "Rock".
        return text::trim(query).empty() || text::toLower(s.name).find(text::toLower(query)) != std::string::npos;
    };
    config.less = [](const Setlist& a, const Setlist& b) { return text::toLower(a.name) < text::toLower(b.name); };
    const std::string add = pick(l, {"Add ", "A\u00f1adir ", "Aggiungi "});
    // The prefix is held by value because the sheet asks for the label after this function has
    // returned: 3 chosen gives "Add 3".
    config.confirmLabel = [add](std::size_t n) { return add + std::to_string(n); };
    config.rowName = [](const Setlist& s) { return s.name; };
    config.numbered = false;
    config.paintRow = setlistPickerRowPainter(_scope);
    config.rowExtent = kSetlistPickerRowExtent;
    // The folder name and the offered list are captured as copies, so a filter changed while the
    // sheet is open does not redirect the choice.
    Picker::show(_scope.get(sheetHostProvider), l, std::move(config))
        .then(*this, [this, folder = filter.folder, offered](const std::optional<std::vector<std::string>>& chosen) {
            if (!chosen || chosen->empty()) return;
            auto* scope = &_scope;
            // Only the setlists offered change membership: archived ones and
            // other collections keep their links.
            _scope.get(setlistRepositoryProvider)
                .updateSetlistsForTag(folder, *chosen, offered, [scope, alive = _alive](Outcome<std::monostate> o) {
                    // An error is told even when the page has gone, as it needs just the scope;
                    // the success message below is dropped in that case.
                    if (!o.ok()) return showSetlistError(*scope, o.error());
                    if (*alive) {
                        showSetlistMessage(*scope, pick(setlistsL10nOf(*scope), {"Folder saved successfully",
                                                                         "Carpeta guardada con \u00e9xito",
                                                                         "Cartella salvata con successo"}));
                    }
                });
        });
}

Gtk::Widget* buildSetlistsRoutePage(const RouteState& state, ProviderScope& scope) {
    // A scope without a library (the shell's own previews) keeps the plain page.
    if (!scope.exists(appDatabaseProvider)) {
        // Not existing yet may simply mean not created yet, so it is asked for once; a
        // ProviderError is what marks a scope without a library.
        try {
            scope.get(appDatabaseProvider);
        } catch (const ProviderError&) {
            return buildPlaceholderPage("SetlistsView", state);
        }
    }
    // Managed: the container it is added to owns the page and frees it.
    auto* view = Gtk::make_managed<SetlistsView>(scope);
    return view;
}

}  // namespace bramet
