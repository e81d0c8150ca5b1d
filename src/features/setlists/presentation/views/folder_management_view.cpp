/*
 * Shows the setlist folders as a list in which they can be opened, selected, reordered and
 * deleted. One stack switches between the normal bar and the selection bar, another between
 * loading, error, placeholder and list. A change in the folder or setlist provider leads to
 * refresh, which picks the page and has the rows built anew; edits go to the repository or the
 * edit form and return through the providers. The selection is kept as folder names apart from the
 * rows, and a change to it updates the back guard, the top bar and the rows in that order.
 */
#include "features/setlists/presentation/views/folder_management_view.hpp"

#include <sigc++/adaptors/track_obj.h>
#include <algorithm>

#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/reorderable_list.hpp"
#include "core/presentation/widgets/right_click_as_long_press.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/router.hpp"
#include "core/theme/app_icon.hpp"
#include "features/setlists/domain/folder_icons.hpp"
#include "features/setlists/domain/setlist_folders.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/utils/folder_actions.hpp"
#include "features/setlists/presentation/utils/folder_texts.hpp"
#include "features/setlists/presentation/utils/setlist_feedback.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Gives the messages of the moment, so callers fetch them on each build instead of keeping the
// reference across a language change.
const AppLocalizations& folderListL10nOf(ProviderScope& scope) { return scope.get(appMessagesProvider).current(); }

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

Gtk::Button* createButton(const AppLocalizations& l, const std::string& name, std::function<void()> onClick) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    box->pack_start(*Gtk::make_managed<AppIcon>("add", 20), Gtk::PACK_SHRINK);
    box->pack_start(*Gtk::make_managed<Gtk::Label>(pick(l, {"Create new folder", "Crear carpeta nueva", "Crea nuova cartella"})),
                    Gtk::PACK_SHRINK);
    button->add(*box);
    button->get_style_context()->add_class("setlist-tonal");
    button->set_halign(Gtk::ALIGN_CENTER);
    button->signal_clicked().connect(std::move(onClick));
    return button;
}

// A row taps, long-presses and right-clicks; its handle only drags.
class FolderRow : public Gtk::EventBox {
public:
    FolderRow(std::function<void()> onTap, std::function<void()> onLongPress)
        : _onTap(std::move(onTap)), _onLongPress(std::move(onLongPress)) {
        _tap = Gtk::GestureMultiPress::create(*this);
        _tap->signal_released().connect([this](int, double, double) {
            // The release that ends a long press must not count as a tap. Otherwise a long press
            // that selects Live could be followed by tapFolder, which finds a selection and
            // toggles Live off again.
            if (_pressedLong) {
                _pressedLong = false;
                return;
            }
            _onTap();
        });
        _long = Gtk::GestureLongPress::create(*this);
        // The flag is set before the callback, and no member is used after it: the callback leads
        // through toggleSelection to showRows, which has the rows built anew.
        _long->signal_pressed().connect([this](double, double) {
            _pressedLong = true;
            _onLongPress();
        });
        // Each press starts afresh, so a flag left over from a long press whose release never
        // arrived does not swallow the next tap.
        _tap->signal_pressed().connect([this](int, double, double) { _pressedLong = false; });
    }

private:
    std::function<void()> _onTap;
    std::function<void()> _onLongPress;
    // A gesture works only while someone holds a reference to it; the widget does not keep it, so
    // the row does.
    Glib::RefPtr<Gtk::GestureMultiPress> _tap;
    Glib::RefPtr<Gtk::GestureLongPress> _long;
    bool _pressedLong = false;
};

}  // namespace

// The scope's lifetime is kept beside the reference because the view may be destroyed after the
// scope, and the destructor has to be able to tell.
FolderManagementView::FolderManagementView(ProviderScope& scope)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _scope(scope), _scopeLife(scope.lifetime()) {
    set_name("folder_management_view");
    get_style_context()->add_class("bramet-page");
    _top = Gtk::make_managed<Gtk::Stack>();
    _top->set_name("folder_management_top");
    _top->set_valign(Gtk::ALIGN_START);
    _top->set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);

    _body = Gtk::make_managed<Gtk::Stack>();
    _body->set_margin_top(64);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->start();
    _body->add(*spinner, "loading");
    _error = Gtk::make_managed<Gtk::Label>();
    _error->set_name("folder_management_error");
    _error->set_line_wrap(true);
    _error->set_justify(Gtk::JUSTIFY_CENTER);
    _body->add(*_error, "error");
    // Stays without content here; buildTop fills it, and fills it again when the language changes.
    auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    empty->set_name("folder_management_empty");
    empty->set_valign(Gtk::ALIGN_CENTER);
    empty->get_style_context()->add_class("setlists-placeholder");
    _body->add(*empty, "empty");
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_margin_start(12);
    column->set_margin_end(12);
    column->set_margin_bottom(24);
    _list = Gtk::make_managed<ReorderableList>([this](int from, int to) { moveFolder(from, to); });
    _list->set_name("folder_management_list");
    column->pack_start(*_list, Gtk::PACK_SHRINK);
    column->set_name("folder_management_column");
    scroller->add(*column);
    _body->add(*scroller, "list");

    auto* page = Gtk::make_managed<FloatingScaffold>(*_body, _top);
    pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
    // Has to come after the body, the list and its column are in place: buildTop looks up the page
    // named empty and reaches the column as the parent of _list.
    buildTop();

    // mem_fun on a widget is tracked by sigc, so these two connections end with the view. The
    // signal's argument is dropped because refresh reads both providers itself.
    auto follow = sigc::hide(sigc::mem_fun(*this, &FolderManagementView::refresh));
    scope.get(allSetlistTagsProvider).state().signalChanged().connect(follow);
    scope.get(setlistsProvider).state().signalChanged().connect(follow);
    // Cut when the screen goes: the messages outlive every screen.
    scope.get(appMessagesProvider).signalChanged().connect(sigc::track_obj(sigc::hide([this] {
        buildTop();
        _folders.clear();
        refresh();
    }), *this));
    signal_realize().connect([this] { installSetlistCss(*this); });
    show_all();
    // Comes after show_all, since a Gtk::Stack does not switch to a child that is still hidden.
    refresh();
}

FolderManagementView::~FolderManagementView() {
    *_alive = false;
    // Once the scope has ended, _scope must not be used and there is no router to ask. Otherwise a
    // guard still registered is taken out, so the router keeps no callback for a screen that is
    // gone; -1 stands for no guard.
    if (_scopeLife.expired()) return;
    if (_backGuard >= 0) _scope.get(appRouterProvider).removeBackGuard(_backGuard);
}

// Builds the widgets with fixed text: both bars, the placeholder and the create button. On a later
// call the old ones are destroyed and _count, _edit and _actions are set to the new ones before
// refreshTop uses them and brings back the bar that fits the selection.
void FolderManagementView::buildTop() {
    for (auto* child : _top->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    const AppLocalizations& l = folderListL10nOf(_scope);
    Router& router = _scope.get(appRouterProvider);
    auto* normal = Gtk::make_managed<SubPageAppBar>(
        l, pick(l, {"Setlist folders", "Carpetas de setlists", "Cartelle scalette"}), [&router] { router.back(); });
    _top->add(*normal, "normal");

    auto* selecting = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    selecting->set_name("folder_selection_bar");
    auto* left = Gtk::make_managed<FloatingIsland>();
    left->append(*setlistIconButton("folder_selection_cancel", "close", pick(l, {"Cancel", "Cancelar", "Annulla"}),
                                    [this] { clearSelection(); }));
    _count = Gtk::make_managed<Gtk::Label>();
    _count->set_name("folder_selection_count");
    _count->set_margin_start(4);
    _count->set_margin_end(12);
    _count->get_style_context()->add_class("title-medium");
    left->append(*_count);
    selecting->pack_start(*left, Gtk::PACK_SHRINK);
    auto* right = Gtk::make_managed<FloatingIsland>();
    right->set_halign(Gtk::ALIGN_END);
    _edit = setlistIconButton("folder_selection_edit", "edit", pick(l, {"Edit", "Editar", "Modifica"}),
                              [this] { editSelected(); });
    // refreshTop shows this button for a single selection only. no_show_all keeps the show_all
    // calls from revealing it, and as they then skip its contents too, those are shown here.
    _edit->show_all_children();
    _edit->set_no_show_all(true);
    right->append(*_edit);
    auto* remove = setlistIconButton("folder_selection_delete", "delete", pick(l, {"Delete", "Eliminar", "Elimina"}),
                                     [this] { deleteSelected(); });
    remove->get_style_context()->add_class("error");
    right->append(*remove);
    // Shown only while the setlists are there (refreshTop); its content now.
    right->show_all_children();
    right->set_no_show_all(true);
    selecting->pack_end(*right, Gtk::PACK_SHRINK);
    _actions = right;
    _top->add(*selecting, "selection");

    // The empty state follows the language too.
    auto* empty = dynamic_cast<Gtk::Box*>(_body->get_child_by_name("empty"));
    for (auto* child : empty->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    auto* icon = Gtk::make_managed<AppIcon>("folder_off", 64);
    icon->get_style_context()->add_class("text");
    icon->set_opacity(0.5);
    empty->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>(pick(l, {"No folders created", "Ninguna carpeta creada", "Nessuna cartella creata"}));
    title->get_style_context()->add_class("title");
    empty->pack_start(*title, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(pick(l, {"Create a folder to organize your setlists",
                                                        "Crea una carpeta para organizar tus setlists",
                                                        "Crea una cartella per organizzare le tue scalette"}));
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->set_line_wrap(true);
    text->get_style_context()->add_class("text");
    empty->pack_start(*text, Gtk::PACK_SHRINK);
    auto* create = createButton(l, "folder_management_create_empty", [this] { createFolder(); });
    create->set_margin_top(12);
    empty->pack_start(*create, Gtk::PACK_SHRINK);
    empty->show_all();

    // The list keeps its rows and its drag callback; only its neighbours in the column are
    // replaced. The new button is packed after the list and so stands below it.
    auto* listColumn = dynamic_cast<Gtk::Box*>(_list->get_parent());
    for (auto* child : listColumn->get_children()) {
        if (child != _list) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    }
    listColumn->pack_start(*createButton(l, "folder_management_create", [this] { createFolder(); }), Gtk::PACK_SHRINK);
    listColumn->show_all();
    _top->show_all();
    refreshTop();
}

std::string FolderManagementView::bodyState() const { return _body->get_visible_child_name(); }

// Derives the bar from the number of selected names: 0 brings the normal bar, 1 the selection bar
// with Edit, 3 the same bar without Edit and with "3 selected". One has its own text because the
// other languages need a singular form. The actions wait for the setlists, which the edit form is
// given.
void FolderManagementView::refreshTop() {
    const AppLocalizations& l = folderListL10nOf(_scope);
    const auto n = _selectedNames.size();
    _top->set_visible_child(n == 0 ? "normal" : "selection");
    _count->set_text(n == 1 ? pick(l, {"1 selected", "1 seleccionado", "1 selezionato"})
                            : std::to_string(n) + pick(l, {" selected", " seleccionados", " selezionati"}));
    _edit->set_visible(n == 1);
    _actions->set_visible(_scope.get(setlistsProvider).value().hasData());
}

void FolderManagementView::refresh() {
    const auto& setlists = _scope.get(setlistsProvider).value();
    refreshTop();
    // Tested first, so an error takes the page whatever hasData says. The rows are left as they
    // are behind it.
    if (setlists.hasError()) {
        _error->set_text(setlistErrorText(_scope, setlists.errorCause()));
        _body->set_visible_child("error");
        return;
    }
    // The folders are looked at only once the setlists are there, because each row shows how many
    // setlists its folder holds.
    if (!setlists.hasData()) {
        _body->set_visible_child("loading");
        return;
    }
    const auto folders = _scope.get(allSetlistTagsProvider).state().get();
    // An empty library drops the rows as well as the cached folders, so toggleSelection and
    // clearSelection find _folders empty and build nothing.
    if (folders.empty()) {
        _folders.clear();
        _rowNames.clear();
        _list->setRows(0, {});
        _body->set_visible_child("empty");
        return;
    }
    showRows(folders);
    _body->set_visible_child("list");
}

// Selection is drawn when the row is built, not changed on a living row, so a new selection needs
// showRows to become visible.
Gtk::Widget* FolderManagementView::buildRow(const SetlistTag& folder, int count, bool selected) {
    const AppLocalizations& l = folderListL10nOf(_scope);
    const std::string name = folder.name;
    // The callbacks hold a copy of the name, not the folder: the reference leads into _folders,
    // which the next showRows overwrites.
    auto* row = Gtk::make_managed<FolderRow>([this, name] { tapFolder(name); }, [this, name] { toggleSelection(name); });
    row->set_name("folder_row_" + name);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    box->get_style_context()->add_class("folder-manage-row");
    if (selected) box->get_style_context()->add_class("selected");
    auto* tile = Gtk::make_managed<Gtk::Overlay>();
    auto* iconBox = Gtk::make_managed<Gtk::Box>();
    iconBox->get_style_context()->add_class("folder-tile");
    iconBox->set_size_request(40, 40);
    auto* icon = Gtk::make_managed<AppIcon>(getFolderIcon(folder.iconName), 24);
    icon->set_halign(Gtk::ALIGN_CENTER);
    icon->set_valign(Gtk::ALIGN_CENTER);
    iconBox->set_center_widget(*icon);
    tile->add(*iconBox);
    // The tick lies over the folder icon in an overlay, so the tile keeps its 40 by 40 size
    // whether selected or not.
    if (selected) {
        auto* check = Gtk::make_managed<Gtk::Box>();
        check->get_style_context()->add_class("folder-tile-check");
        auto* tick = Gtk::make_managed<AppIcon>("check", 24);
        tick->set_halign(Gtk::ALIGN_CENTER);
        tick->set_valign(Gtk::ALIGN_CENTER);
        check->set_center_widget(*tick);
        tile->add_overlay(*check);
    }
    tile->set_valign(Gtk::ALIGN_CENTER);
    box->pack_start(*tile, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* title = Gtk::make_managed<Gtk::Label>(folder.name);
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->get_style_context()->add_class("name");
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    auto* subtitle = Gtk::make_managed<Gtk::Label>(folderSetlistCount(l, count));
    subtitle->set_name("folder_row_count");
    subtitle->set_xalign(0);
    subtitle->get_style_context()->add_class("summary");
    texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
    box->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    row->add(*box);
    // A right click does the same as a long press. The widget handed back by the helper is what
    // goes into the list, not the row itself.
    return &rightClickAsLongPress(*row, [this, name] { toggleSelection(name); });
}

// May be given _folders itself, as toggleSelection does; assigning the vector to itself leaves it
// unchanged. _folders is set before setRows because the row builder reads it by index.
void FolderManagementView::showRows(const std::vector<SetlistTag>& folders) {
    _folders = folders;
    _rowNames.clear();
    for (const auto& f : folders) _rowNames.push_back(f.name);
    const auto counts = activeSetlistsPerFolder(activeSetlistsOfAllCollections(_scope));
    // The counts are copied into the builder, so it does not depend on this call's local variable
    // should the list ask for a row later.
    _list->setRows(static_cast<int>(folders.size()), [this, counts](int index) {
        const SetlistTag& folder = _folders[static_cast<std::size_t>(index)];
        // A folder without an entry in the map counts as 0: with only Live mapped to 3, the row
        // for Jazz gets 0.
        auto it = counts.find(folder.name);
        auto* outer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
        outer->pack_start(*buildRow(folder, it == counts.end() ? 0 : it->second, contains(_selectedNames, folder.name)),
                          Gtk::PACK_EXPAND_WIDGET);
        auto* handle = ReorderableList::dragHandle();
        handle->set_name("folder_row_handle_" + folder.name);
        outer->pack_start(*handle, Gtk::PACK_SHRINK);
        outer->show_all();
        const std::string name = folder.name;
        // The key is the uuid, which stays the same when a folder is renamed or moved. onActivate
        // and onMenu repeat the tap and the long press of the row, so the list can trigger them as
        // well.
        return ReorderableList::Row{.widget = outer,
                                    .handle = handle,
                                    .key = folder.uuid,
                                    .onActivate = [this, name] { tapFolder(name); },
                                    .onMenu = [this, name] { toggleSelection(name); }};
    });
}

// Keeps one guard registered exactly while something is selected. Going from 0 to 1 names adds it,
// from 1 to 2 changes nothing, from 1 to 0 removes it; _backGuard at -1 means there is none. Call
// it after each change of _selectedNames.
void FolderManagementView::setGuard() {
    Router& router = _scope.get(appRouterProvider);
    if (_selectedNames.empty() && _backGuard >= 0) {
        router.removeBackGuard(_backGuard);
        _backGuard = -1;
    } else if (!_selectedNames.empty() && _backGuard < 0) {
        // Back and Esc clear the selection first; the next one leaves.
        _backGuard = router.addBackGuard([this, alive = _alive] {
            // Returning false passes the press on, as is right when the screen is not the one
            // showing. In the other case clearSelection removes this very guard while it runs, so
            // nothing captured is read after it.
            if (!*alive || _selectedNames.empty() || !get_mapped()) return false;
            clearSelection();
            return true;
        });
    }
}

// The name may belong to the callback of a row that showRows is about to replace, so it is used
// only before that call.
void FolderManagementView::toggleSelection(const std::string& name) {
    auto it = std::find(_selectedNames.begin(), _selectedNames.end(), name);
    if (it == _selectedNames.end()) {
        _selectedNames.push_back(name);
    } else {
        _selectedNames.erase(it);
    }
    setGuard();
    refreshTop();
    if (!_folders.empty()) showRows(_folders);
}

void FolderManagementView::clearSelection() {
    // With nothing selected there is nothing to redraw, so createFolder can call this without
    // asking first.
    if (_selectedNames.empty()) return;
    _selectedNames.clear();
    setGuard();
    refreshTop();
    if (!_folders.empty()) showRows(_folders);
}

// While a selection exists a tap adds or removes the folder instead of opening it, and taking out
// the last one brings opening back. A name no longer in _folders opens nothing.
void FolderManagementView::tapFolder(const std::string& name) {
    if (!_selectedNames.empty()) return toggleSelection(name);
    for (const auto& folder : _folders) {
        if (folder.name == name) return openFolderEditPage(_scope, folder, activeSetlistsOfAllCollections(_scope));
    }
}

void FolderManagementView::editSelected() {
    if (_selectedNames.size() != 1) return;
    for (const auto& folder : _folders) {
        if (folder.name != _selectedNames.front()) continue;
        openFolderEditPage(_scope, folder, activeSetlistsOfAllCollections(_scope));
        // The return after this is needed: the selection is now empty, and another turn of the
        // loop would call front() on an empty vector.
        clearSelection();
        return;
    }
}

void FolderManagementView::deleteSelected() {
    std::vector<std::string> chosen;
    // Goes through _folders rather than the selection, so the names come in list order and a
    // selected name whose folder has gone meanwhile is dropped.
    for (const auto& folder : _folders) {
        if (contains(_selectedNames, folder.name)) chosen.push_back(folder.name);
    }
    if (chosen.empty()) return;
    // The selection is cleared only after a real deletion; if the answer is false it stays for
    // another try.
    confirmDeleteFolders(_scope, chosen).then(*this, [this](bool deleted) {
        if (deleted) clearSelection();
    });
}

void FolderManagementView::createFolder() {
    clearSelection();
    openFolderEditPage(_scope, std::nullopt, activeSetlistsOfAllCollections(_scope));
}

void FolderManagementView::moveFolder(int from, int to) {
    // Tested before the casts, as -1 turned into size_t would become a huge index.
    if (from < 0 || to < 0) return;
    // Worked out from _folders before showRows below replaces it with the new order.
    auto names = reorderedFolderNames(_folders, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
    // Shown in the new order at once; the stream confirms it.
    auto moved = _folders;
    if (static_cast<std::size_t>(from) < moved.size() && static_cast<std::size_t>(to) < moved.size()) {
        auto folder = moved[static_cast<std::size_t>(from)];
        // The target index counts after the removal. Moving 0 to 2 in A, B, C, D leaves B, C, D
        // and then gives B, C, A, D. The largest target, size minus 1, equals the end once one
        // element is gone, so inserting there is valid.
        moved.erase(moved.begin() + from);
        moved.insert(moved.begin() + to, folder);
        showRows(moved);
    }
    auto* scope = &_scope;
    // The list already shows the new order, so success needs nothing more. On failure the order
    // held by the provider is shown again, which undoes the move on screen; the error message
    // appears even if the view is gone.
    _scope.get(setlistRepositoryProvider).reorderTags(names, [this, scope, alive = _alive](Outcome<std::monostate> o) {
        if (o.ok()) return;
        showSetlistError(*scope, o.error());
        if (*alive) showRows(scope->get(allSetlistTagsProvider).state().get());
    });
}

// Picks the page by whether the database provider can be had. exists() being false may only mean
// that it was not created yet, so get() is tried, and a ProviderError leads to the placeholder.
// Other exceptions go on to the caller.
Gtk::Widget* buildFolderManagementRoutePage(const RouteState& state, ProviderScope& scope) {
    // A scope without a library (the shell's own previews) keeps the plain page.
    if (!scope.exists(appDatabaseProvider)) {
        try {
            scope.get(appDatabaseProvider);
        } catch (const ProviderError&) {
            return buildPlaceholderPage("FolderManagementView", state);
        }
    }
    return Gtk::make_managed<FolderManagementView>(scope);
}

}  // namespace bramet
