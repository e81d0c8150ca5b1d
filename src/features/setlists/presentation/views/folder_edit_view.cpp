/*
 * Builds a full-window form for one setlist folder and sends the result to the repository when the
 * user saves. The list of selected uuids is the state the rest follows: the member rows, the count
 * in the header and the choice between placeholder and list are derived from it after an add or a
 * remove. Additions come from a picker over the setlists not yet selected, removals from the
 * button on a row. Saving checks the name, sends one request and closes the form once the store
 * accepts it. A free function puts the form on the root overlay and ties its closing to the
 * router's back handling.
 */
#include "features/setlists/presentation/views/folder_edit_view.hpp"

#include <algorithm>

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>

#include "core/presentation/root_overlay.hpp"
#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/selection_picker_sheet.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "core/text/text.hpp"
#include "core/theme/app_icon.hpp"
#include "core/utils/short_date.hpp"
#include "features/setlists/domain/folder_icons.hpp"
#include "features/setlists/domain/setlist_dates.hpp"
#include "features/setlists/domain/setlist_folders.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/utils/folder_actions.hpp"
#include "features/setlists/presentation/utils/folder_texts.hpp"
#include "features/setlists/presentation/utils/setlist_feedback.hpp"
#include "features/setlists/presentation/widgets/folder_icon_selector.hpp"
#include "features/setlists/presentation/widgets/setlist_cover.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"
#include "features/setlists/presentation/widgets/setlist_picker_rows.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Equal to kRowMotionMs, 250 ms each: the last row slides out first and the placeholder replaces
// the list after that. Change the two together, or the placeholder cuts the slide short or leaves
// a blank list for a moment.
constexpr auto kEmptyStateDelay = std::chrono::milliseconds(250);
constexpr unsigned kRowMotionMs = 250;

const AppLocalizations& folderEditL10nOf(ProviderScope& scope) { return scope.get(appMessagesProvider).current(); }

// Shared by the check before writing and by the store's refusal in save, so both give the same
// text.
std::string nameTakenText(const AppLocalizations& l) {
    return pick(l, {"A folder with this name already exists", "Ya existe una carpeta con este nombre",
                    "Esiste gi\u00e0 una cartella con questo nome"});
}

// The type behind an exception_ptr can only be learnt by throwing it again, hence the rethrow and
// the two handlers. The pointer must not be null, since rethrowing a null one is undefined; save
// calls this only after ok() came back false.
bool isNameTaken(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SetlistFolderNameTakenError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The button is managed, so the container it is packed into owns it. Its children are not shown
// here: a show_all from above has to reach them, or show_all_children where the button opts out of
// show_all.
Gtk::Button* tonalButton(const std::string& name, const std::string& text) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    box->pack_start(*Gtk::make_managed<AppIcon>("add", 20), Gtk::PACK_SHRINK);
    box->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
    button->add(*box);
    button->get_style_context()->add_class("setlist-tonal");
    return button;
}

}  // namespace

// The widgets are built first and the state is applied at the end, as isValid, rebuildRows and
// refreshHeader use members that are null until then. Without a folder the form starts with an
// empty name, the icon named folder and no members.
FolderEditView::FolderEditView(ProviderScope& scope, std::optional<SetlistTag> folder, std::vector<Setlist> setlists,
                               std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      _scope(scope),
      _folder(std::move(folder)),
      _setlists(std::move(setlists)),
      _close(std::move(close)),
      _iconName(_folder ? _folder->iconName : "folder") {
    set_name("folder_edit_view");
    // A layer over the window: it paints its own page background.
    get_style_context()->add_class("bramet-page");
    // A setlist belongs to a folder when its tags hold the folder's name, not its uuid: one with
    // the tags Live and Jazz starts as selected in the folder Live. The loop follows the offered
    // order, and later additions go to the end of _selectedUuids.
    if (_folder) {
        for (const auto& s : _setlists) {
            if (std::find(s.tags.begin(), s.tags.end(), _folder->name) != s.tags.end()) _selectedUuids.push_back(s.uuid);
        }
    }
    const AppLocalizations& l = folderEditL10nOf(scope);

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    body->set_margin_top(72);
    body->set_margin_start(16);
    body->set_margin_end(16);
    auto* nameLabel = Gtk::make_managed<Gtk::Label>(pick(l, {"Folder name", "Nombre de la carpeta", "Nome cartella"}));
    nameLabel->set_xalign(0);
    nameLabel->get_style_context()->add_class("folder-edit-label");
    body->pack_start(*nameLabel, Gtk::PACK_SHRINK);
    auto* nameRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    // A chosen icon is only noted in _iconName; save puts it into the request.
    _icon = Gtk::make_managed<FolderIconSelectorButton>(scope.get(sheetHostProvider), l, _iconName,
                                                        [this](const std::string& name) { _iconName = name; });
    nameRow->pack_start(*_icon, Gtk::PACK_SHRINK);
    _name = Gtk::make_managed<Gtk::Entry>();
    _name->set_name("folder_edit_name");
    _name->set_placeholder_text(pick(l, {"e.g. Weddings, Live", "p. ej. Bodas, Directo", "es. Matrimoni, Live"}));
    _name->set_text(_folder ? _folder->name : "");
    _name->set_activates_default(false);
    _name->set_valign(Gtk::ALIGN_CENTER);
    // Connected after set_text on purpose: the handler uses _save, which is created further down
    // and is still null here, so the initial text must not trigger it.
    _name->signal_changed().connect([this] { _save->set_sensitive(isValid()); });
    nameRow->pack_start(*_name, Gtk::PACK_EXPAND_WIDGET);
    body->pack_start(*nameRow, Gtk::PACK_SHRINK);

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    header->set_margin_top(16);
    _header = Gtk::make_managed<Gtk::Label>();
    _header->set_name("folder_edit_header");
    _header->set_xalign(0);
    _header->get_style_context()->add_class("folder-edit-label");
    header->pack_start(*_header, Gtk::PACK_EXPAND_WIDGET);
    _headerAdd = tonalButton("folder_edit_add", pick(l, {"Add setlists", "A\u00f1adir setlists", "Aggiungi scalette"}));
    _headerAdd->signal_clicked().connect([this] { openSetlistPicker(); });
    // refreshHeader decides whether this button shows. With no_show_all set, the show_all at the
    // end of the constructor skips the button and its contents, so the icon and the text are shown
    // by hand first; otherwise the button would come up blank.
    _headerAdd->show_all_children();
    _headerAdd->set_no_show_all(true);
    header->pack_start(*_headerAdd, Gtk::PACK_SHRINK);
    body->pack_start(*header, Gtk::PACK_SHRINK);

    _body = Gtk::make_managed<Gtk::Stack>();
    _body->set_name("folder_edit_body");
    auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    empty->set_name("folder_edit_empty");
    empty->set_valign(Gtk::ALIGN_CENTER);
    empty->get_style_context()->add_class("setlists-placeholder");
    auto* emptyIcon = Gtk::make_managed<AppIcon>("playlist_add", 64);
    emptyIcon->get_style_context()->add_class("text");
    empty->pack_start(*emptyIcon, Gtk::PACK_SHRINK);
    auto* emptyTitle = Gtk::make_managed<Gtk::Label>(
        pick(l, {"No setlists in this folder", "Ninguna setlist en esta carpeta", "Nessuna scaletta in questa cartella"}));
    emptyTitle->get_style_context()->add_class("title");
    empty->pack_start(*emptyTitle, Gtk::PACK_SHRINK);
    auto* emptyText = Gtk::make_managed<Gtk::Label>(
        pick(l, {"Add the setlists you want to group here.", "A\u00f1ade aqu\u00ed las setlists que quieras agrupar.",
                 "Aggiungi le scalette che desideri raggruppare qui."}));
    emptyText->set_justify(Gtk::JUSTIFY_CENTER);
    emptyText->set_line_wrap(true);
    emptyText->get_style_context()->add_class("text");
    empty->pack_start(*emptyText, Gtk::PACK_SHRINK);
    auto* emptyAdd = tonalButton("folder_edit_empty_add", pick(l, {"Add setlists", "A\u00f1adir setlists", "Aggiungi scalette"}));
    emptyAdd->set_halign(Gtk::ALIGN_CENTER);
    emptyAdd->set_margin_top(8);
    emptyAdd->signal_clicked().connect([this] { openSetlistPicker(); });
    empty->pack_start(*emptyAdd, Gtk::PACK_SHRINK);
    // The page names are also what bodyState returns and what set_visible_child is given
    // elsewhere, so a renamed page has to be changed in those places too.
    _body->add(*empty, "empty");
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // No sideways scrolling: a row has to fit the width, which is why buildRow ellipsizes its
    // labels.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    _rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    _rows->set_name("folder_edit_rows");
    scroller->add(*_rows);
    _body->add(*scroller, "list");
    body->pack_start(*_body, Gtk::PACK_EXPAND_WIDGET);

    auto* bar = Gtk::make_managed<SubPageAppBar>(
        l, _folder ? pick(l, {"Edit folder", "Editar carpeta", "Modifica cartella"})
                   : pick(l, {"New folder", "Nueva carpeta", "Nuova cartella"}),
        [this] {
            if (_close) _close();
        });
    auto* saveIsland = Gtk::make_managed<FloatingIsland>();
    saveIsland->set_halign(Gtk::ALIGN_END);
    saveIsland->set_valign(Gtk::ALIGN_CENTER);
    saveIsland->get_style_context()->add_class("folder-save-island");
    _save = setlistIconButton("folder_edit_save", "check", pick(l, {"Save", "Guardar", "Salva"}), [this] { save(); });
    _save->get_style_context()->add_class("folder-save");
    saveIsland->append(*_save);
    bar->add_overlay(*saveIsland);
    auto* page = Gtk::make_managed<FloatingScaffold>(*body, bar);
    pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
    signal_realize().connect([this] { installSetlistCss(*this); });
    show_all();
    // The order counts from here on. A Gtk::Stack switches only to a child that is visible, so
    // show_all comes before set_visible_child. rebuildRows gets an empty list because the first
    // rows stand open at once instead of sliding in.
    _save->set_sensitive(isValid());
    rebuildRows({});
    _body->set_visible_child(_selectedUuids.empty() ? "empty" : "list");
    refreshHeader();
    if (!_folder) {
        // The view is in no window yet while it is being constructed, so the focus is taken when
        // the entry is mapped. An existing folder leaves the focus alone.
        _name->signal_map().connect([this] { _name->grab_focus(); });
    }
}

// The answer of the store and the timer can come after the view is gone. Their callbacks hold a
// copy of the shared pointer, so they can still read the flag and keep away from the members.
FolderEditView::~FolderEditView() { *_alive = false; }

// Asked on each edit to set the Save button and again inside save, so save does not rely on the
// button's state.
bool FolderEditView::isValid() const { return isValidSetlistName(std::string(_name->get_text())); }

std::string FolderEditView::bodyState() const { return _body->get_visible_child_name(); }

std::string FolderEditView::headerText() const { return _header->get_text(); }

// The pointer leads into _setlists, which is not changed after construction, so it holds as long
// as the view does. Null means the uuid was not among the offered setlists.
const Setlist* FolderEditView::setlistOf(const std::string& uuid) const {
    for (const auto& s : _setlists) {
        if (s.uuid == uuid) return &s;
    }
    return nullptr;
}

// Walks the offered setlists, not the selection, so the order of adding does not matter: with a,
// b, c offered and c, a selected the result is a, c.
std::vector<std::string> FolderEditView::shownUuids() const {
    std::vector<std::string> out;
    for (const auto& s : _setlists) {
        if (std::find(_selectedUuids.begin(), _selectedUuids.end(), s.uuid) != _selectedUuids.end()) out.push_back(s.uuid);
    }
    return out;
}

// Three members give "Setlists (3)", none gives the bare word. The header's add button hides when
// there are none, as the placeholder has an add button of its own.
void FolderEditView::refreshHeader() {
    const AppLocalizations& l = folderEditL10nOf(_scope);
    const std::string word = pick(l, {"Setlists", "Setlists", "Scalette"});
    const auto n = _selectedUuids.size();
    _header->set_text(n == 0 ? word : word + " (" + std::to_string(n) + ")");
    _headerAdd->set_visible(n > 0);
}

// Builds the content of one row; rebuildRows wraps it in the revealer that moves it. The widget is
// managed and belongs to the container it is added to.
Gtk::Widget* FolderEditView::buildRow(const Setlist& setlist) {
    const AppLocalizations& l = folderEditL10nOf(_scope);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->get_style_context()->add_class("folder-member-row");
    // The cover takes the update time in milliseconds while the DateTime gives microseconds, hence
    // the division: 1700000000123456 becomes 1700000000123.
    row->pack_start(*Gtk::make_managed<SetlistCover>(
                        _scope, SetlistCoverInputs{.setlistUuid = setlist.uuid,
                                                   .coverPath = setlist.coverPath,
                                                   .size = 48,
                                                   .title = setlist.name,
                                                   .updatedAtMs = setlist.updatedAt.microsecondsSinceEpoch() / 1000}),
                    Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* name = Gtk::make_managed<Gtk::Label>(setlist.name);
    name->set_xalign(0);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->get_style_context()->add_class("name");
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    auto* summary = Gtk::make_managed<Gtk::Label>();
    summary->set_name("folder_member_summary");
    summary->set_xalign(0);
    summary->set_ellipsize(Pango::ELLIPSIZE_END);
    summary->get_style_context()->add_class("summary");
    auto& count = _scope.get(setlistSongCountProvider, setlist.uuid);
    // The song count can change while the row is on screen, so the summary is written by a lambda
    // that runs now and on each change. It copies the date so as not to depend on the setlist
    // reference, and fetches the messages each time to use the current language. Without a date
    // only the song count is shown.
    auto show = [summary, &count, date = setlist.date, scope = &_scope] {
        const AppLocalizations& now = folderEditL10nOf(*scope);
        std::string text = folderSongCount(now, count.songCount());
        if (date) text += " - " + formatShortDate(now.localeName(), localDayOf(*date));
        summary->set_text(text);
    };
    show();
    // Tracking the label cuts the connection when the row is destroyed. Rows are rebuilt on each
    // add, so without it a later change of the count would write to a deleted label.
    count.state().signalChanged().connect(sigc::track_object(sigc::hide(std::function<void()>(show)), *summary));
    texts->pack_start(*summary, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    // The button carries the uuid rather than a position, as positions shift with each add and
    // remove.
    auto* remove = setlistIconButton("folder_member_remove_" + setlist.uuid, "do_not_disturb_on",
                                     pick(l, {"Remove from folder", "Quitar de la carpeta", "Rimuovi dalla cartella"}),
                                     [this, uuid = setlist.uuid] { removeSetlist(uuid); });
    remove->get_style_context()->add_class("error");
    remove->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*remove, Gtk::PACK_SHRINK);
    column->pack_start(*row, Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    return column;
}

// Brings the rows in line with shownUuids. The uuids in appearing slide in, the others stand open
// from the start; an empty list means no motion.
void FolderEditView::rebuildRows(const std::vector<std::string>& appearing) {
    // Rows still leaving keep their animation; the rest is built again in
    // the offered order, so an added setlist lands at its place.
    for (auto* child : _rows->get_children()) {
        // get_children gives a separate vector, so destroying a row does not disturb the loop. A
        // revealer told to close reports reveal_child false at once, though its child stays
        // visible until the slide ends; that tells a leaving row from a staying one.
        auto* revealer = dynamic_cast<Gtk::Revealer*>(child);
        if (revealer && !revealer->get_reveal_child()) continue;
        gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    }
    std::vector<Gtk::Revealer*> toReveal;
    int position = 0;
    for (const auto& uuid : shownUuids()) {
        // Not null here, since shownUuids takes its uuids from the same _setlists.
        const Setlist* setlist = setlistOf(uuid);
        auto* revealer = Gtk::make_managed<Gtk::Revealer>();
        revealer->set_name("folder_member_" + uuid);
        revealer->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
        revealer->set_transition_duration(kRowMotionMs);
        revealer->add(*buildRow(*setlist));
        const bool appears = std::find(appearing.begin(), appearing.end(), uuid) != appearing.end();
        // An added row starts closed and is opened after show_all below: the slide needs a change
        // of state while the revealer is on screen.
        revealer->set_reveal_child(!appears);
        if (appears) toReveal.push_back(revealer);
        _rows->pack_start(*revealer, Gtk::PACK_SHRINK);
        // pack_start appends, so each row is moved to its index. Counting starts at 0, which
        // leaves rows still sliding out below the rebuilt ones.
        _rows->reorder_child(*revealer, position++);
    }
    _rows->show_all();
    for (auto* revealer : toReveal) revealer->set_reveal_child(true);
}

// The uuid leaves the selection at once, its row only when the slide is over. A uuid that is not
// selected changes nothing, which also covers a second click on a row already sliding out.
void FolderEditView::removeSetlist(const std::string& uuid) {
    auto it = std::find(_selectedUuids.begin(), _selectedUuids.end(), uuid);
    if (it == _selectedUuids.end()) return;
    _selectedUuids.erase(it);
    for (auto* child : _rows->get_children()) {
        auto* revealer = dynamic_cast<Gtk::Revealer*>(child);
        if (!revealer || revealer->get_name() != "folder_member_" + uuid) continue;
        revealer->set_reveal_child(false);
        if (!revealer->get_child_revealed()) {
            gtk_widget_destroy(GTK_WIDGET(revealer->gobj()));  // no animation to wait for
            break;
        }
        // Runs when child_revealed changes and lets the row go only once it is fully closed. Both
        // slots are tied to the revealer, so if the view is destroyed during the slide or before
        // the idle call, neither touches it.
        revealer->property_child_revealed().signal_changed().connect(sigc::track_obj(
            [revealer] {
                if (revealer->get_child_revealed()) return;
                // Not inside the revealer's own notification.
                Glib::signal_idle().connect_once(sigc::track_obj(
                    [revealer] { gtk_widget_destroy(GTK_WIDGET(revealer->gobj())); }, *revealer));
            },
            *revealer));
        break;
    }
    refreshHeader();
    // The callback asks again whether the selection is empty, because a setlist may be added
    // within the 250 ms, and it tests the alive flag before reading a member.
    if (_selectedUuids.empty()) {
        _emptyTimer = _scope.get(timerSourceProvider).startOneShot(kEmptyStateDelay, [this, alive = _alive] {
            if (*alive && _selectedUuids.empty()) _body->set_visible_child("empty");
        });
    }
}

// Takes only uuids that are offered and not yet selected. With a and b selected and b, c, c given,
// just c is added: _selectedUuids grows inside the loop, so the second c is already found there.
void FolderEditView::addSetlists(const std::vector<std::string>& uuids) {
    if (uuids.empty()) return;
    const bool wasEmpty = _selectedUuids.empty();
    std::vector<std::string> added;
    for (const auto& uuid : uuids) {
        if (!setlistOf(uuid) || std::find(_selectedUuids.begin(), _selectedUuids.end(), uuid) != _selectedUuids.end()) continue;
        _selectedUuids.push_back(uuid);
        added.push_back(uuid);
    }
    // A timer from removing the last row may still be running and must not put the placeholder
    // over the new rows.
    if (_emptyTimer) _emptyTimer->cancel();
    // Coming from the placeholder, the whole list page appears and its rows are built open. If the
    // list is already showing, only the new rows slide in.
    rebuildRows(wasEmpty ? std::vector<std::string>{} : added);
    _body->set_visible_child("list");
    refreshHeader();
}

// The candidates are copies handed over in a shared pointer, so the picker does not depend on the
// view's own vector. Setlists already in the folder are left out.
void FolderEditView::openSetlistPicker() {
    const AppLocalizations& l = folderEditL10nOf(_scope);
    std::vector<Setlist> candidates;
    for (const auto& s : _setlists) {
        if (std::find(_selectedUuids.begin(), _selectedUuids.end(), s.uuid) == _selectedUuids.end()) candidates.push_back(s);
    }
    using Picker = SelectionPickerSheet<Setlist, std::string>;
    Picker::Config config;
    config.title = pick(l, {"Select setlists", "Seleccionar setlists", "Seleziona scalette"});
    config.searchHint = pick(l, {"Search setlists...", "Buscar setlists...", "Cerca scalette..."});
    config.emptyText = pick(l, {"No results", "Sin resultados", "Nessun risultato"});
    config.items = std::make_shared<const std::vector<Setlist>>(std::move(candidates));
    config.keyOf = [](const Setlist& s) { return s.uuid; };
    // A query of blanks matches every setlist. Otherwise the lower-cased query must occur
    // somewhere in the lower-cased name: "JAZZ" finds "Late jazz set".
    config.searchTest = [](const Setlist& s, const std::string& query) {
        return text::trim(query).empty() || text::toLower(s.name).find(text::toLower(query)) != std::string::npos;
    };
    // Sorted by lower-cased name, so "alpha" comes before "Beta"; a plain comparison would put
    // capitals first.
    config.less = [](const Setlist& a, const Setlist& b) { return text::toLower(a.name) < text::toLower(b.name); };
    const std::string add = pick(l, {"Add ", "A\u00f1adir ", "Aggiungi "});
    config.confirmLabel = [add](std::size_t n) { return add + std::to_string(n); };
    config.rowName = [](const Setlist& s) { return s.name; };
    config.numbered = false;
    config.paintRow = setlistPickerRowPainter(_scope);
    config.rowExtent = kSetlistPickerRowExtent;
    // No value means nothing was confirmed, and the selection stays as it is.
    Picker::show(_scope.get(sheetHostProvider), l, std::move(config))
        .then(*this, [this](const std::optional<std::vector<std::string>>& chosen) {
            if (chosen) addSetlists(*chosen);
        });
}

// Does nothing for an invalid name or while an earlier save is under way, so a double click sends
// one request. The form stays open until the answer comes and keeps its entries if that is a
// failure.
void FolderEditView::save() {
    if (!isValid() || _saving) return;
    const AppLocalizations& l = folderEditL10nOf(_scope);
    const std::string name = text::trim(std::string(_name->get_text()));
    // Refused before writing; the store refuses it too should a folder of
    // that name come meanwhile.
    const auto folders = _scope.get(allSetlistTagsProvider).state().get();
    // The folder's own uuid goes along so that keeping the name does not count as a clash with
    // itself; a new folder has none to pass.
    if (folderNamed(folders, name, _folder ? std::optional(_folder->uuid) : std::nullopt)) {
        showSetlistMessage(_scope, nameTakenText(l), std::chrono::seconds(4));
        return;
    }
    // storedName is the name before the edit, or nullopt for a new folder, which tells a rename
    // from a creation.
    SetlistFolderSave request{.storedName = _folder ? std::optional(_folder->name) : std::nullopt,
                              .name = name,
                              .iconName = _iconName,
                              .members = _selectedUuids};
    // Lists each setlist the form knew of, selected or not. With a, b, c offered and a, c as
    // members, b was deliberately left out, whereas a setlist in neither list was not up for
    // choice here.
    for (const auto& s : _setlists) request.offered.push_back(s.uuid);
    _saving = true;
    _save->set_sensitive(false);
    // The answer may come when the view is gone, so the scope, the name and the old name are
    // captured apart from this. The messages are fetched again in the callback, as the language
    // may have changed meanwhile.
    auto* scope = &_scope;
    const std::optional<std::string> oldName = _folder ? std::optional(_folder->name) : std::nullopt;
    _scope.get(setlistRepositoryProvider)
        .saveFolder(std::move(request), [this, scope, alive = _alive, name, oldName](Outcome<std::monostate> o) {
            const AppLocalizations& l = folderEditL10nOf(*scope);
            if (!o.ok()) {
                if (isNameTaken(o.error())) {
                    showSetlistMessage(*scope, nameTakenText(l), std::chrono::seconds(4));
                } else {
                    showSetlistError(*scope, o.error());
                }
                // The message above is shown even without the view; only the form's own state
                // needs it alive. Save is enabled by a new look at the name, which may have been
                // edited during the wait.
                if (*alive) {
                    _saving = false;
                    _save->set_sensitive(isValid());
                }
                return;
            }
            // A renamed folder that filters the list keeps filtering it.
            auto& filter = scope->get(setlistFilterProvider);
            // The filter knows the folder by name: after Live becomes Gigs, a filter on Live would
            // point at a name that is gone. This happens outside the alive test because the filter
            // matters even when the form is gone.
            if (oldName && *oldName != name && filter.state().get() == SetlistFilter::inFolder(*oldName)) {
                filter.set(SetlistFilter::inFolder(name));
            }
            showSetlistMessage(*scope, pick(l, {"Folder saved successfully", "Carpeta guardada con \u00e9xito",
                                                "Cartella salvata con successo"}));
            if (*alive && _close) _close();
        });
}

// The close callback needs the page and the guard id before either exists, so it reads them from a
// shared Closing that is filled in as they are made. The same callback serves the bar's button, a
// successful save and the back guard.
void openFolderEditPage(ProviderScope& scope, std::optional<SetlistTag> folder, std::vector<Setlist> setlists) {
    struct Closing {
        Router* router = nullptr;
        int guard = 0;
        Gtk::Widget* page = nullptr;
        bool closed = false;
    };
    auto state = std::make_shared<Closing>();
    RootOverlay& root = scope.get(rootOverlayProvider);
    state->router = &scope.get(appRouterProvider);
    auto close = [state, &root] {
        // Two ways of closing can meet, such as going back just before a save is answered. Only
        // the first counts, so guard and page are removed once.
        if (state->closed) return;
        state->closed = true;
        state->router->removeBackGuard(state->guard);
        // Not inside the page's own handler: it goes on the next idle.
        Glib::signal_idle().connect_once([page = state->page, &root] {
            static_cast<Gtk::Container&>(root).remove(*page);
        });
    };
    auto* page = Gtk::make_managed<FolderEditView>(scope, std::move(folder), std::move(setlists), close);
    state->page = page;
    state->guard = state->router->addBackGuard([close] {
        // Returning true uses up the back press, so it closes this layer and does not go on to the
        // page below.
        close();
        return true;
    });
    root.addLayer(*page);
    page->show();
}

}  // namespace bramet
