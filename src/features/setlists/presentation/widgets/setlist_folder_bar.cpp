/*
 * Shows the folder filters as a row of toggle buttons that scrolls sideways, and keeps it in step
 * with the filter, the current collection's setlists, the folder list and the language. A change
 * in one of them runs refresh(), which computes a new model and calls rebuild() when the model or
 * language differs. A click on a chip writes the filter, and the row then follows from the
 * filter's change signal. Folder chips also open a menu, whose choices go through runMenuChoice().
 * _syncing marks the times when the code itself sets a toggle, so that its click handler stays
 * quiet.
 */
#include "features/setlists/presentation/widgets/setlist_folder_bar.hpp"

#include <gtkmm/box.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/separator.h>
#include <gtkmm/togglebutton.h>

#include "core/presentation/widgets/app_menu.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "core/theme/app_icon.hpp"
#include "features/setlists/domain/folder_icons.hpp"
#include "features/setlists/presentation/providers/setlists_view_providers.hpp"
#include "features/setlists/presentation/utils/folder_actions.hpp"
#include "features/setlists/presentation/utils/folder_texts.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

const AppLocalizations& folderBarL10nOf(ProviderScope& scope) { return scope.get(appMessagesProvider).current(); }

}  // namespace

SetlistFolderBar::SetlistFolderBar(ProviderScope& scope) : _scope(scope) {
    set_name("setlists_folder_bar");
    // Scrolls sideways when the chips do not fit and never vertically; the natural height is
    // passed on so the row gets the height its chips ask for.
    set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    set_propagate_natural_height(true);
    _row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    _row->set_margin_start(16);
    _row->set_margin_end(16);
    _row->set_margin_bottom(8);
    add(*_row);
    // sigc::hide drops the signal's argument, so one slot serves all four sources. refresh() reads
    // the current values itself and does not depend on which source changed.
    auto follow = sigc::hide(sigc::mem_fun(*this, &SetlistFolderBar::refresh));
    scope.get(setlistFilterProvider).state().signalChanged().connect(follow);
    scope.get(currentCollectionSetlistsProvider).state().signalChanged().connect(follow);
    scope.get(allSetlistTagsProvider).state().signalChanged().connect(follow);
    scope.get(appMessagesProvider).signalChanged().connect(follow);
    refresh();
    show_all();
}

// Recomputes the model from the providers and stops early if nothing shown would change. It may be
// called as often as the sources signal.
void SetlistFolderBar::refresh() {
    const auto& current = _scope.get(currentCollectionSetlistsProvider).value();
    // Updated only when a list is there. While the list has no value, the folders of the last one
    // still go into the model, so their use is not forgotten during a reload.
    if (current.value()) _usedFolders = foldersInUse(*current.value());
    auto model = folderBarModel(_scope.get(setlistFilterProvider).state().get(), current.value() ? &*current.value() : nullptr,
                                _usedFolders, _scope.get(allSetlistTagsProvider).state().get());
    const std::string language = folderBarL10nOf(_scope).localeName();
    // _built is needed for the first call: a computed model could equal the default one, and the
    // row would then never be made. The language is compared too, because the labels change with
    // it while the model need not.
    if (_built && model == _model && language == _language) return;
    _model = std::move(model);
    _language = language;
    rebuild();
}

// Makes a chip with its handlers but without text or active state, which rebuild() fills in for
// new and kept chips alike. An empty glyph leaves the icon null. The filter and folder name are
// copied into the handlers, so they stay as they were when the chip was made.
SetlistFolderBar::Chip SetlistFolderBar::makeChip(const std::string& key, const std::string& glyph, int iconSize,
                                                  const SetlistFilter& filter, const std::optional<std::string>& folder) {
    Chip chip;
    chip.button = Gtk::make_managed<Gtk::ToggleButton>();
    chip.button->set_name(key);
    chip.button->get_style_context()->add_class("setlist-chip-toggle");
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    if (!glyph.empty()) {
        chip.icon = Gtk::make_managed<AppIcon>(glyph, iconSize);
        box->pack_start(*chip.icon, Gtk::PACK_SHRINK);
    }
    chip.label = Gtk::make_managed<Gtk::Label>();
    box->pack_start(*chip.label, Gtk::PACK_SHRINK);
    chip.button->add(*box);
    chip.filter = filter;
    auto* button = chip.button;
    button->signal_clicked().connect([this, button, filter] {
        // GTK emits clicked for set_active() as well, so without this check rebuild() would write
        // the filter while merely showing it.
        if (_syncing) return;
        // A chip never un-chooses itself: the filter decides what is active.
        auto& holder = _scope.get(setlistFilterProvider);
        // A click has already flipped the toggle. If the chip stands for another filter, the
        // filter is set and the change signal brings the row up to date. If it is the active one,
        // the filter would not change and no signal would mend the row, so the button is pressed
        // in again here.
        if (holder.state().get() != filter) return holder.set(filter);
        _syncing = true;
        button->set_active(true);
        _syncing = false;
    });
    // Chips without a folder, such as "All" and "Archived", stop here and get no menu.
    if (!folder) return chip;
    const std::string name = *folder;
    chip.longPress = Gtk::GestureLongPress::create(*button);
    // In the capture phase the gesture sees the press before the button's own handling, so it can
    // claim the sequence in time.
    chip.longPress->set_propagation_phase(Gtk::PHASE_CAPTURE);
    chip.longPress->signal_pressed().connect([this, name, lp = chip.longPress.get()](double x, double y) {
        // Claimed, so the release does not also choose the chip.
        lp->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
        showFolderMenu(name, std::make_pair(x, y));
    });
    chip.secondary = Gtk::GestureMultiPress::create(*button);
    chip.secondary->set_button(GDK_BUTTON_SECONDARY);
    chip.secondary->signal_pressed().connect(
        [this, name](int, double x, double y) { showFolderMenu(name, std::make_pair(x, y)); });
    // The keyboard request has no pointer position, so the menu opens at the chip's middle.
    // Returning true tells GTK that the request was handled.
    button->signal_popup_menu().connect([this, name] {
        showFolderMenu(name);
        return true;
    });
    return chip;
}

void SetlistFolderBar::rebuild() {
    // Chips are kept by key and only their texts, icons and states change:
    // the counts change with every setlist write, and 50 folders' worth of
    // widgets made again each time would cost a frame.
    _built = true;
    const AppLocalizations& l = folderBarL10nOf(_scope);
    struct Wanted {
        std::string key, glyph, text;
        int iconSize;
        bool selected;
        SetlistFilter filter;
        std::optional<std::string> folder;
    };
    // The complete row is first listed in display order, then matched against the chips that
    // exist. The key is both the widget name and the key in _chips, and showFolderMenu() finds a
    // chip by the same name.
    std::vector<Wanted> wanted;
    wanted.push_back({"folder_chip_all", "", folderChipLabel(pick(l, {"All", "Todas", "Tutte"}), _model.allCount), 0,
                      _model.allSelected, SetlistFilter::all(), std::nullopt});
    for (const auto& c : _model.folders) {
        wanted.push_back({"folder_chip_" + c.folder.name, getFolderIcon(c.folder.iconName),
                          folderChipLabel(c.folder.name, c.count), 16, c.selected,
                          SetlistFilter::inFolder(c.folder.name), c.folder.name});
    }
    if (_model.showArchived) {
        wanted.push_back({"folder_chip_archived", "archive",
                          folderChipLabel(pick(l, {"Archived", "Archivadas", "Archiviate"}), _model.archivedCount), 16,
                          _model.archivedSelected, SetlistFilter::archived(), std::nullopt});
    }
    std::map<std::string, Chip> kept;
    // Held over the whole loop, because set_active() below triggers the click handlers.
    _syncing = true;
    int position = 0;
    for (const auto& w : wanted) {
        auto it = _chips.find(w.key);
        Chip chip;
        if (it != _chips.end()) {
            // A reused chip is taken out of _chips, so that what is left there after the loop is
            // exactly what is no longer wanted.
            chip = std::move(it->second);
            _chips.erase(it);
        } else {
            chip = makeChip(w.key, w.glyph, w.iconSize, w.filter, w.folder);
            _row->pack_start(*chip.button, Gtk::PACK_SHRINK);
            chip.button->show_all();
        }
        if (chip.label->get_text() != w.text) chip.label->set_text(w.text);
        // The "All" chip has no icon, hence the null check.
        if (chip.icon && chip.icon->icon() != w.glyph) chip.icon->setIcon(w.glyph);
        if (chip.button->get_active() != w.selected) chip.button->set_active(w.selected);
        // New chips are packed at the end, so each one is moved to its place. With "All", two
        // folders and "Archived" they take positions 0 to 3, and `position` ends at 4 for the
        // create button.
        _row->reorder_child(*chip.button, position++);
        kept.emplace(w.key, std::move(chip));
    }
    _syncing = false;
    // These chips matched nothing in the new list. Their widgets are destroyed before the map is
    // replaced, since dropping a Chip releases its gestures but leaves the button in the row.
    for (auto& [key, chip] : _chips) gtk_widget_destroy(GTK_WIDGET(chip.button->gobj()));
    _chips = std::move(kept);

    // Made once and kept outside _chips, so the clean-up above never touches it. Its label is set
    // on each rebuild to follow the language.
    if (!_create) {
        _create = Gtk::make_managed<Gtk::Button>();
        _create->set_name("folder_chip_create");
        _create->get_style_context()->add_class("setlist-chip-toggle");
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        box->pack_start(*Gtk::make_managed<AppIcon>("create_new_folder", 18), Gtk::PACK_SHRINK);
        _createLabel = Gtk::make_managed<Gtk::Label>();
        box->pack_start(*_createLabel, Gtk::PACK_SHRINK);
        _create->add(*box);
        _create->signal_clicked().connect([this] { createFolder(); });
        _row->pack_start(*_create, Gtk::PACK_SHRINK);
        _create->show_all();
    }
    _createLabel->set_text(pick(l, {"Create folder", "Crear carpeta", "Crea cartella"}));
    // Chips packed in this run landed behind the button, so it is moved back to the end.
    _row->reorder_child(*_create, position);
}

// Opens the edit page with no folder, offering the unarchived setlists of the current collection.
// If that list has no value yet, the offer is empty and the page still opens.
void SetlistFolderBar::createFolder() {
    std::vector<Setlist> offered;
    const auto& current = _scope.get(currentCollectionSetlistsProvider).value();
    if (current.value()) {
        for (const auto& s : *current.value()) {
            if (!s.isArchived) offered.push_back(s);
        }
    }
    openFolderEditPage(_scope, std::nullopt, std::move(offered));
}

// Returns null when the row has no chip for the folder. Otherwise the menu is attached to the bar
// and merely points at the chip, so its position is worked out in the bar's coordinates.
Gtk::Popover* SetlistFolderBar::showFolderMenu(const std::string& name, std::optional<std::pair<double, double>> at) {
    Gtk::Widget* anchor = nullptr;
    for (auto* child : _row->get_children()) {
        if (child->get_name() == "folder_chip_" + name) anchor = child;
    }
    if (!anchor) return nullptr;
    const AppLocalizations& l = folderBarL10nOf(_scope);
    // Each item carries a copy of the shared _alive flag. The destructor sets it to false, so a
    // choice that arrives after the bar is gone ends before `this` is used.
    auto item = [this, name](const char* widgetName, const std::string& icon, const std::string& text, MenuChoice choice,
                             AccessibleMenuItem::Tone tone = AccessibleMenuItem::Tone::normal) {
        auto* row = Gtk::make_managed<AccessibleMenuItem>(
            icon, text,
            [this, name, choice, alive = _alive] {
                if (*alive) runMenuChoice(name, choice);
            },
            tone);
        row->set_name(widgetName);
        return row;
    };
    std::vector<Gtk::Widget*> rows = {
        item("folder_menu_edit", "edit", pick(l, {"Edit folder", "Editar carpeta", "Modifica cartella"}), MenuChoice::edit),
        item("folder_menu_reorder", "reorder", pick(l, {"Reorder folders", "Reordenar carpetas", "Riordina cartelle"}),
             MenuChoice::reorder),
        Gtk::make_managed<Gtk::Separator>(),
        item("folder_menu_delete", "delete", pick(l, {"Delete", "Eliminar", "Elimina"}), MenuChoice::remove,
             AccessibleMenuItem::Tone::destructive),
    };
    // Anchored on the bar, which outlives its chips: a folder change while
    // the menu is open rebuilds the chips under it.
    auto& menu = showAppMenu(*this, rows);
    menu.set_name("folder_menu");
    const auto allocation = anchor->get_allocation();
    // `at` is relative to the chip. Without it the middle is taken: a chip of 120 by 32 gives (60,
    // 16). The next call converts the point from the chip's to the bar's coordinates, as the
    // popover needs.
    int x = at ? static_cast<int>(at->first) : allocation.get_width() / 2;
    int y = at ? static_cast<int>(at->second) : allocation.get_height() / 2;
    anchor->translate_coordinates(*this, x, y, x, y);
    menu.set_pointing_to(Gdk::Rectangle(x, y, 1, 1));
    return &menu;
}

void SetlistFolderBar::runMenuChoice(const std::string& name, MenuChoice choice) {
    switch (choice) {
        case MenuChoice::edit: {
            // The folder is looked up by name when the choice is made, because the list may have
            // changed while the menu was open. If the name is no longer there, nothing opens.
            for (const auto& folder : _scope.get(allSetlistTagsProvider).state().get()) {
                if (folder.name == name) {
                    // Unlike createFolder(), this offers active setlists of all collections, not
                    // just of the current one.
                    openFolderEditPage(_scope, folder, activeSetlistsOfAllCollections(_scope));
                    return;
                }
            }
            return;
        }
        case MenuChoice::reorder:
            _scope.get(appRouterProvider).push("/settings/folders");
            return;
        case MenuChoice::remove:
            confirmDeleteFolders(_scope, {name});
            return;
    }
}

}  // namespace bramet
