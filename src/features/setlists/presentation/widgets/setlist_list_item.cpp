/*
 * Builds one setlist's row and carries out what its menu offers. The constructor lays out the
 * widgets, hooks up the gestures and subscribes the summary line to the totals; after that,
 * gestures and keys end in tap() or longPress(), and menu choices go through run() to one method
 * per action. Changes are sent to the setlist repository, and the row's own copy in _parts is not
 * edited by them. Replies can come after the row is destroyed, so their callbacks hold the scope
 * and copied values instead of the row, and some consult the shared _alive flag.
 */
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/separator.h>

#include "core/presentation/widgets/app_menu.hpp"
#include "core/presentation/widgets/clipped_strip.hpp"
#include "core/presentation/widgets/confirm_sheet.hpp"
#include "core/presentation/widgets/focus_ring.hpp"
#include "core/presentation/widgets/highlighted_text.hpp"
#include "core/presentation/widgets/icon_button.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/right_click_as_long_press.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "core/theme/app_icon.hpp"
#include "core/utils/short_date.hpp"
#include "core/data/services/app_file_cleanup_service.hpp"
#include "core/logging/app_logger.hpp"
#include "features/setlists/domain/setlist_dates.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/utils/setlist_feedback.hpp"
#include "features/setlists/presentation/utils/setlist_labels.hpp"
#include "features/setlists/presentation/views/edit_setlist_sheet.hpp"
#include "features/setlists/presentation/widgets/setlist_cover.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"
#include "features/setlists/presentation/widgets/setlist_folder_picker.hpp"
#include "l10n/app_localizations.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

const AppLocalizations& listItemL10nOf(ProviderScope& scope) { return scope.get(appMessagesProvider).current(); }

// The text goes through markup to get its bold face, so it is escaped first: a tag such as "Rock &
// Folk" would otherwise be invalid markup. An empty icon name leaves the icon out. The box is
// managed, so the container it is packed into owns it.
Gtk::Widget* setlistChip(const std::string& text, const std::string& icon, bool archived) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    box->get_style_context()->add_class("setlist-chip");
    if (archived) box->get_style_context()->add_class("archived");
    if (!icon.empty()) box->pack_start(*Gtk::make_managed<AppIcon>(icon, 12), Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_markup("<b>" + Glib::Markup::escape_text(text) + "</b>");
    box->pack_start(*label, Gtk::PACK_SHRINK);
    return box;
}

}  // namespace

// Missing totals only replace the first part; the date is added either way, giving for example "No
// songs - 12/05/2026". The dot goes in only when text already holds something, so two parts get
// one separator between them and none at the ends.
std::string setlistRowSummary(const AppLocalizations& l10n, const std::optional<SetlistTotals>& totals,
                              const std::optional<DateTime>& date) {
    std::string text;
    if (totals) {
        for (const auto& part : setlistSummaryParts(l10n, *totals, false)) {
            if (!text.empty()) text += " \u00b7 ";
            text += part;
        }
    } else {
        text = pick(l10n, {"No songs", "Ninguna canci\u00f3n", "Nessun brano"});
    }
    if (date) text += " - " + formatShortDate(l10n.localeName(), localDayOf(*date));
    return text;
}

// The order matters near the end: _summary must exist before refreshSummary() writes to it, and
// _coverOverlay before setSelected(), which may lay the check over the cover.
SetlistListItem::SetlistListItem(ProviderScope& scope, Parts parts) : _scope(scope), _parts(std::move(parts)) {
    set_name("setlist_row_" + _parts.setlist.uuid);
    // An event box takes no keyboard focus by default, and without focus on_key_press_event()
    // would not get the keys meant for this row.
    set_can_focus(true);
    set_visible_window(true);
    get_style_context()->add_class("setlist-row-host");
    showFocusRing(*this);
    const AppLocalizations& l = listItemL10nOf(scope);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    _tile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    _tile->get_style_context()->add_class("setlist-row");

    auto* overlay = _coverOverlay = Gtk::make_managed<Gtk::Overlay>();
    // The cover takes its update time in milliseconds while the setlist's is read in microseconds,
    // hence the division: 1,700,000,000,000,000 becomes 1,700,000,000,000.
    overlay->add(*Gtk::make_managed<SetlistCover>(
        scope, SetlistCoverInputs{.setlistUuid = _parts.setlist.uuid,
                                  .coverPath = _parts.setlist.coverPath,
                                  .size = 56,
                                  .title = _parts.setlist.name,
                                  .updatedAtMs = _parts.setlist.updatedAt.microsecondsSinceEpoch() / 1000}));
    _tile->pack_start(*overlay, Gtk::PACK_SHRINK);

    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* name = Gtk::make_managed<HighlightedText>(1);
    name->set_name("setlist_row_name");
    name->set_xalign(0);
    name->get_style_context()->add_class("name");
    name->show(_parts.setlist.name, _parts.highlightQuery);
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    _summary = Gtk::make_managed<Gtk::Label>();
    _summary->set_name("setlist_row_summary");
    _summary->set_xalign(0);
    _summary->set_ellipsize(Pango::ELLIPSIZE_END);
    _summary->get_style_context()->add_class("summary");
    texts->pack_start(*_summary, Gtk::PACK_SHRINK);
    // The strip is made only when it has something to show, so a plain row stays two lines high.
    // The archived chip comes first: an archived setlist with two tags shows three chips.
    if (_parts.setlist.isArchived || !_parts.setlist.tags.empty()) {
        auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        chips->set_name("setlist_row_chips");
        if (_parts.setlist.isArchived) chips->pack_start(*setlistChip(pick(l, {"Archived", "Archivada", "Archiviata"}), "archive", true), Gtk::PACK_SHRINK);
        for (const auto& tag : _parts.setlist.tags) chips->pack_start(*setlistChip(tag, "", false), Gtk::PACK_SHRINK);
        // Chips past the row's width are cut and faded; a sideways scroll shows them.
        texts->pack_start(*Gtk::make_managed<ClippedStrip>(*chips), Gtk::PACK_SHRINK);
    }
    _tile->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);

    // A trailing widget takes the menu button's place. _menuButton then stays null, which
    // openMenu() allows for when it picks its anchor.
    if (_parts.trailing) {
        _tile->pack_start(*_parts.trailing, Gtk::PACK_SHRINK);
    } else {
        _menuButton = setlistIconButton("setlist_row_menu", "more_vert", pick(l, {"More", "M\u00e1s", "Altro"}),
                                     [this] { openMenu(); });
        _menuButton->get_style_context()->add_class("setlist-menu-button");
        _menuButton->set_valign(Gtk::ALIGN_CENTER);
        _tile->pack_start(*_menuButton, Gtk::PACK_SHRINK);
    }
    // With no long press handler an empty function is passed on instead of a lambda that would do
    // nothing, so the helper can see that there is nothing to call. The divider below is left
    // outside this wrapper.
    column->pack_start(rightClickAsLongPress(*_tile, _parts.onLongPress ? std::function<void()>([this] { longPress(); })
                                                                         : std::function<void()>()),
                       Gtk::PACK_SHRINK);
    if (_parts.showDivider) {
        auto* divider = Gtk::make_managed<Gtk::Separator>();
        divider->set_margin_start(16);
        divider->set_margin_end(16);
        column->pack_start(*divider, Gtk::PACK_SHRINK);
    }
    add(*column);

    // Both gestures are kept in members because a GTK 3 widget holds no reference to its gestures;
    // dropping the last one here would end them. The primary button is set so that a right click
    // does not count as a tap.
    _press = Gtk::GestureMultiPress::create(*this);
    _press->set_button(GDK_BUTTON_PRIMARY);
    _press->signal_released().connect([this](int, double, double) { tap(); });
    _long = Gtk::GestureLongPress::create(*this);
    _long->signal_pressed().connect([this](double, double) {
        // Once the hold is recognised, the click gesture gives up this press. Otherwise letting go
        // after a long press would also run tap() and, say, open the setlist.
        _press->set_state(Gtk::EVENT_SEQUENCE_DENIED);
        longPress();
    });

    auto& summary = scope.get(setlistTotalsProvider, _parts.setlist.uuid);
    // mem_fun on a widget is tracked by sigc, so the connection is dropped when the row is
    // destroyed. hide() discards the signal's argument, since refreshSummary() reads the value
    // afresh.
    summary.state().signalChanged().connect(sigc::hide(sigc::mem_fun(*this, &SetlistListItem::refreshSummary)));
    // Called once by hand so the line has text before any change is signalled.
    refreshSummary();
    setSelected(_parts.isSelected);
    // By the time a widget is realized it sits inside a toplevel window. The handler runs again if
    // the row is unrealized and later realized anew.
    signal_realize().connect([this] { installSetlistCss(*this); });
    show_all();
    if (_check) _check->set_visible(_parts.isSelected);
}

// Expects _coverOverlay to be set and _check to be null; setSelected() tests the latter, so a row
// gets at most one check. Visibility is left to the caller.
void SetlistListItem::addCheck() {
    // Made on the first selection only: most rows are never selected, and
    // an overlay's child costs a window of its own.
    auto* check = Gtk::make_managed<Gtk::Box>();
    check->get_style_context()->add_class("setlist-row-check");
    auto* tick = Gtk::make_managed<AppIcon>("check", 28);
    // Centred without expanding: an expanding overlay would stretch the whole row.
    tick->set_halign(Gtk::ALIGN_CENTER);
    tick->set_valign(Gtk::ALIGN_CENTER);
    check->set_center_widget(*tick);
    // Keeps a show_all() on the row or on a parent from revealing the check of an unselected row.
    // The same flag means the tick inside has to be shown separately, which the next call does
    // without showing the box itself.
    check->set_no_show_all(true);
    check->show_all_children();
    _coverOverlay->add_overlay(*check);
    _check = check;
}

void SetlistListItem::refreshSummary() {
    auto& all = _scope.get(setlistSummariesProvider);
    std::optional<SetlistTotals> totals;
    // The totals are read only once the summaries provider holds a value. Until then the optional
    // stays empty and the row uses the "No songs" wording.
    if (all.value().value()) totals = _scope.get(setlistTotalsProvider, _parts.setlist.uuid).totals();
    _summary->set_text(setlistRowSummary(listItemL10nOf(_scope), totals, _parts.setlist.date));
}

std::string SetlistListItem::summaryText() const { return _summary->get_text(); }

// Keeps the stored flag, the CSS class and the check in step. A check that has been made is hidden
// on deselection and used again later. Deselecting a row that was never selected creates nothing.
void SetlistListItem::setSelected(bool selected) {
    _parts.isSelected = selected;
    if (selected) {
        _tile->get_style_context()->add_class("selected");
    } else {
        _tile->get_style_context()->remove_class("selected");
    }
    if (selected && !_check) addCheck();
    if (_check) _check->set_visible(selected);
}

// Shared by the click gesture and the Enter and Space keys. A given onTap replaces the navigation
// entirely; without one, a setlist with uuid "ab12" opens "/setlists/ab12".
void SetlistListItem::tap() {
    if (_parts.onTap) {
        _parts.onTap();
        return;
    }
    _scope.get(appRouterProvider).push("/setlists/" + _parts.setlist.uuid);
}

void SetlistListItem::longPress() {
    if (_parts.onLongPress) _parts.onLongPress();
}

// Returning true stops the key from going further. The Menu key and Shift+F10 are consumed even
// when no long press handler is set, while F10 without Shift falls through to the base class like
// the keys not listed here.
bool SetlistListItem::on_key_press_event(GdkEventKey* event) {
    const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
    switch (event->keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_space:
            tap();
            return true;
        case GDK_KEY_Menu:
            longPress();
            return true;
        case GDK_KEY_F10:
            if (shift) {
                longPress();
                return true;
            }
            break;
        default:
            break;
    }
    return Gtk::EventBox::on_key_press_event(event);
}

// Reads the filter at the time of the call, so the entries follow the list being shown. Under the
// "all" filter an active setlist gets five entries, with addToFolder before remove; an archived
// one gets four. Under a folder filter removeFromFolder takes that place, archived or not.
std::vector<SetlistListItem::Action> SetlistListItem::menuActions() const {
    const auto& filter = _scope.get(setlistFilterProvider).state().get();
    std::vector<Action> out{Action::rename, Action::duplicate, Action::archiveToggle};
    if (filter.kind == SetlistFilter::Kind::all && !_parts.setlist.isArchived) out.push_back(Action::addToFolder);
    if (filter.kind == SetlistFilter::Kind::folder) out.push_back(Action::removeFromFolder);
    out.push_back(Action::remove);
    return out;
}

// The rows are built anew on each opening, so the labels and the archive or restore choice match
// the current state. Each item's widget name is a fixed key that does not vary with the language.
Gtk::Popover& SetlistListItem::openMenu() {
    const AppLocalizations& l = listItemL10nOf(_scope);
    std::vector<Gtk::Widget*> rows;
    for (Action action : menuActions()) {
        std::string icon;
        std::string label;
        std::string key;
        auto tone = AccessibleMenuItem::Tone::normal;
        switch (action) {
            case Action::rename:
                icon = "edit", label = pick(l, {"Edit", "Editar", "Modifica"}), key = "setlist_menu_edit";
                break;
            case Action::duplicate:
                icon = "content_copy", label = pick(l, {"Duplicate", "Duplicar", "Duplica"}), key = "setlist_menu_duplicate";
                break;
            case Action::archiveToggle:
                if (_parts.setlist.isArchived) {
                    icon = "unarchive", label = pick(l, {"Restore", "Restaurar", "Ripristina"});
                } else {
                    icon = "archive", label = pick(l, {"Archive", "Archivar", "Archivia"});
                }
                key = "setlist_menu_archive";
                break;
            case Action::addToFolder:
                icon = "folder_open", label = pick(l, {"Add to folder", "A\u00f1adir a carpeta", "Aggiungi a cartella"});
                key = "setlist_menu_add_folder";
                break;
            case Action::removeFromFolder:
                icon = "folder_off", label = pick(l, {"Remove from folder", "Quitar de la carpeta", "Rimuovi da cartella"});
                key = "setlist_menu_remove_folder";
                break;
            case Action::remove:
                // Pushed before the item itself, which is added after the switch, so the line sits
                // above Delete and sets it apart.
                rows.push_back(Gtk::make_managed<Gtk::Separator>());
                icon = "delete", label = pick(l, {"Delete", "Eliminar", "Elimina"}), key = "setlist_menu_delete";
                tone = AccessibleMenuItem::Tone::destructive;
                break;
        }
        auto* item = Gtk::make_managed<AccessibleMenuItem>(icon, label, [this, action] { run(action); }, tone);
        item->set_name(key);
        rows.push_back(item);
    }
    // Without a menu button the popover is anchored to the whole row. The casts give both branches
    // of the conditional the common type Gtk::Widget&.
    return showAppMenu(_menuButton ? static_cast<Gtk::Widget&>(*_menuButton) : static_cast<Gtk::Widget&>(*this), rows);
}

// Does not check that the action is among menuActions(), so a direct caller can pass one the menu
// would not offer; removeFromFolder() tests the filter itself for that reason.
void SetlistListItem::run(Action action) {
    switch (action) {
        case Action::rename:
            EditSetlistSheet::show(_scope, _parts.setlist);
            break;
        case Action::duplicate:
            duplicate();
            break;
        case Action::archiveToggle:
            toggleArchive();
            break;
        case Action::addToFolder:
            addToFolder();
            break;
        case Action::removeFromFolder:
            removeFromFolder();
            break;
        case Action::remove:
            confirmDelete();
            break;
    }
}

void SetlistListItem::duplicate() {
    auto* scope = &_scope;
    auto alive = _alive;
    // The callback must not touch the row, which may be gone by the time the reply comes. A
    // failure is reported regardless, the success message only while the row still exists. The
    // scope is held as a plain pointer and has to outlive the request.
    _scope.get(setlistRepositoryProvider).duplicateSetlist(_parts.setlist.uuid, [scope, alive](Outcome<Setlist> copy) {
        if (!copy.ok()) return showSetlistError(*scope, copy.error());
        if (*alive) showSetlistMessage(*scope, pick(listItemL10nOf(*scope), {"Setlist duplicated", "Setlist duplicada", "Scaletta duplicata"}));
    });
}

void SetlistListItem::toggleArchive() {
    auto* scope = &_scope;
    _scope.get(setlistRepositoryProvider)
        .updateSetlist(_parts.setlist.copyWith({.isArchived = !_parts.setlist.isArchived}),
                       [scope](Outcome<std::monostate> done) {
                           if (!done.ok()) showSetlistError(*scope, done.error());
                       });
}

void SetlistListItem::addToFolder() {
    const AppLocalizations& l = listItemL10nOf(_scope);
    const auto folders = _scope.get(allSetlistTagsProvider).state().get();
    // With no folders there is nothing to pick, so a message stands in for the picker.
    if (folders.empty()) {
        showSetlistMessage(_scope, pick(l, {"No folders created", "Ninguna carpeta creada", "Nessuna cartella creata"}));
        return;
    }
    auto* scope = &_scope;
    auto alive = _alive;
    // Copied because the picker answers later, when the row and its _parts may no longer exist.
    const Setlist setlist = _parts.setlist;
    showSetlistFolderPicker(_scope, folders, setlist.tags)
        .then([scope, alive, setlist](const std::optional<std::vector<std::string>>& chosen) {
            // No value means nothing was chosen, and nothing is written. An empty list is a
            // different answer: it is saved and leaves the setlist with no tags. The chosen list
            // replaces the old one as a whole, so tags to be kept must be in it.
            if (!chosen) return;
            scope->get(setlistRepositoryProvider)
                .updateSetlist(setlist.copyWith({.tags = *chosen}), [scope, alive](Outcome<std::monostate> done) {
                    if (!done.ok()) return showSetlistError(*scope, done.error());
                    if (*alive) {
                        showSetlistMessage(*scope, pick(listItemL10nOf(*scope), {"Folders updated successfully",
                                                                        "Carpetas actualizadas con \u00e9xito",
                                                                        "Cartelle aggiornate con successo"}));
                    }
                });
        });
}

void SetlistListItem::removeFromFolder() {
    const auto filter = _scope.get(setlistFilterProvider).state().get();
    // A folder to leave is known only while the list is filtered by one; under other filters the
    // call does nothing.
    if (filter.kind != SetlistFilter::Kind::folder) return;
    std::vector<std::string> tags;
    for (const auto& t : _parts.setlist.tags) {
        // Keeps the other tags in their order: with "Folk" and "Mass" in the folder "Mass", only
        // "Folk" is saved. The setlist itself is not deleted.
        if (t != filter.folder) tags.push_back(t);
    }
    auto* scope = &_scope;
    auto alive = _alive;
    _scope.get(setlistRepositoryProvider)
        .updateSetlist(_parts.setlist.copyWith({.tags = tags}), [scope, alive](Outcome<std::monostate> done) {
            if (!done.ok()) return showSetlistError(*scope, done.error());
            // The row has left the folder's list by now; the message still belongs to the screen.
            showSetlistMessage(*scope, pick(listItemL10nOf(*scope), {"Folder saved successfully", "Carpeta guardada con \u00e9xito",
                                                             "Cartella salvata con successo"}));
        });
}

void SetlistListItem::confirmDelete() {
    const AppLocalizations& l = listItemL10nOf(_scope);
    auto* scope = &_scope;
    // The answer comes after this method has returned, so the callback takes its own copy of the
    // uuid instead of reaching into the row.
    const std::string uuid = _parts.setlist.uuid;
    showConfirmSheet(_scope.get(sheetHostProvider), l,
                     ConfirmSheet{.title = pick(l, {"Delete", "Eliminar", "Elimina"}),
                                  .message = pick(l, {"Delete", "\u00bfEliminar", "Eliminare"}) + " \"" +
                                             _parts.setlist.name + "\"?",
                                  .confirmLabel = pick(l, {"Delete", "Eliminar", "Elimina"}),
                                  .cancelLabel = pick(l, {"Cancel", "Cancelar", "Annulla"}),
                                  .destructive = true})
        .then([scope, uuid](bool confirmed) {
            if (!confirmed) return;
            scope->get(setlistRepositoryProvider).deleteSetlist(uuid, [scope](Outcome<std::monostate> done) {
                if (done.ok()) return;
                // Only the cover file stayed behind: the setlist is gone.
                try {
                    // The error arrives as an exception pointer, and throwing it again is the way
                    // to tell its type. A cleanup failure is only logged, since the user has
                    // nothing left to do; other errors are shown, with current_exception() handing
                    // on the one just caught.
                    std::rethrow_exception(done.error());
                } catch (const LocalDataCleanupException& e) {
                    AppLogger::warning(std::string("setlist cover not removed: ") + e.what(), "Setlists");
                } catch (...) {
                    showSetlistError(*scope, std::current_exception());
                }
            });
        });
}

}  // namespace bramet
