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

const AppLocalizations& l10nOf(ProviderScope& scope) { return scope.get(appMessagesProvider).current(); }

// Long press and right click on a chip, kept alive with it.
struct ChipGestures {
    Glib::RefPtr<Gtk::GestureLongPress> longPress;
    Glib::RefPtr<Gtk::GestureMultiPress> secondary;
};

}  // namespace

SetlistFolderBar::SetlistFolderBar(ProviderScope& scope) : _scope(scope) {
    set_name("setlists_folder_bar");
    set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    set_propagate_natural_height(true);
    _row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    _row->set_margin_start(16);
    _row->set_margin_end(16);
    _row->set_margin_bottom(8);
    add(*_row);
    auto follow = sigc::hide(sigc::mem_fun(*this, &SetlistFolderBar::refresh));
    scope.get(setlistFilterProvider).state().signalChanged().connect(follow);
    scope.get(currentCollectionSetlistsProvider).state().signalChanged().connect(follow);
    scope.get(allSetlistTagsProvider).state().signalChanged().connect(follow);
    scope.get(appMessagesProvider).signalChanged().connect(follow);
    refresh();
    show_all();
}

void SetlistFolderBar::refresh() {
    const auto& current = _scope.get(currentCollectionSetlistsProvider).value();
    if (current.value()) _latest = *current.value();
    auto model = folderBarModel(_scope.get(setlistFilterProvider).state().get(), current.value() ? &*current.value() : nullptr,
                                _latest, _scope.get(allSetlistTagsProvider).state().get());
    const std::string language = l10nOf(_scope).localeName();
    if (_built && model == _model && language == _language) return;
    _model = std::move(model);
    _language = language;
    rebuild();
}

Gtk::ToggleButton* SetlistFolderBar::chip(const std::string& name, const std::string& icon, int iconSize,
                                          const std::string& text, bool selected, SetlistFilter filter) {
    auto* button = Gtk::make_managed<Gtk::ToggleButton>();
    button->set_name(name);
    button->get_style_context()->add_class("setlist-chip-toggle");
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    if (!icon.empty()) box->pack_start(*Gtk::make_managed<AppIcon>(icon, iconSize), Gtk::PACK_SHRINK);
    box->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
    button->add(*box);
    button->set_active(selected);
    button->signal_clicked().connect([this, button, filter, alive = _alive] {
        // A chip never un-chooses itself: the filter decides what is active.
        auto& holder = _scope.get(setlistFilterProvider);
        if (holder.state().get() != filter) {
            holder.set(filter);
            return;  // the bar is built again
        }
        if (*alive && !button->get_active()) button->set_active(true);
    });
    return button;
}

void SetlistFolderBar::rebuild() {
    _built = true;
    for (auto* child : _row->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    _gestures.clear();
    const AppLocalizations& l = l10nOf(_scope);
    _row->pack_start(*chip("folder_chip_all", "", 0, folderChipLabel(pick(l, {"All", "Todas", "Tutte"}), _model.allCount),
                           _model.allSelected, SetlistFilter::all()),
                     Gtk::PACK_SHRINK);
    for (const auto& c : _model.folders) {
        auto* button = chip("folder_chip_" + c.folder.name, getFolderIcon(c.folder.iconName), 16,
                            folderChipLabel(c.folder.name, c.count), c.selected, SetlistFilter::inFolder(c.folder.name));
        auto gestures = std::make_shared<ChipGestures>();
        gestures->longPress = Gtk::GestureLongPress::create(*button);
        gestures->longPress->set_propagation_phase(Gtk::PHASE_CAPTURE);
        gestures->longPress->signal_pressed().connect([this, name = c.folder.name, lp = gestures->longPress.get()](double x, double y) {
            // Claimed, so the release does not also choose the chip.
            lp->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
            showFolderMenu(name, std::make_pair(x, y));
        });
        gestures->secondary = Gtk::GestureMultiPress::create(*button);
        gestures->secondary->set_button(GDK_BUTTON_SECONDARY);
        gestures->secondary->signal_pressed().connect([this, name = c.folder.name](int, double x, double y) {
            showFolderMenu(name, std::make_pair(x, y));
        });
        button->signal_popup_menu().connect([this, name = c.folder.name] {
            showFolderMenu(name);
            return true;
        });
        _gestures.push_back(gestures->longPress);
        _gestures.push_back(gestures->secondary);
        _row->pack_start(*button, Gtk::PACK_SHRINK);
    }
    if (_model.showArchived) {
        _row->pack_start(*chip("folder_chip_archived", "archive", 16,
                               folderChipLabel(pick(l, {"Archived", "Archivadas", "Archiviate"}), _model.archivedCount),
                               _model.archivedSelected, SetlistFilter::archived()),
                         Gtk::PACK_SHRINK);
    }
    auto* create = Gtk::make_managed<Gtk::Button>();
    create->set_name("folder_chip_create");
    create->get_style_context()->add_class("setlist-chip-toggle");
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    box->pack_start(*Gtk::make_managed<AppIcon>("create_new_folder", 18), Gtk::PACK_SHRINK);
    box->pack_start(*Gtk::make_managed<Gtk::Label>(pick(l, {"Create folder", "Crear carpeta", "Crea cartella"})),
                    Gtk::PACK_SHRINK);
    create->add(*box);
    create->signal_clicked().connect([this] { createFolder(); });
    _row->pack_start(*create, Gtk::PACK_SHRINK);
    _row->show_all();
}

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

Gtk::Popover* SetlistFolderBar::showFolderMenu(const std::string& name, std::optional<std::pair<double, double>> at) {
    Gtk::Widget* anchor = nullptr;
    for (auto* child : _row->get_children()) {
        if (child->get_name() == "folder_chip_" + name) anchor = child;
    }
    if (!anchor) return nullptr;
    const AppLocalizations& l = l10nOf(_scope);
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
    int x = at ? static_cast<int>(at->first) : allocation.get_width() / 2;
    int y = at ? static_cast<int>(at->second) : allocation.get_height() / 2;
    anchor->translate_coordinates(*this, x, y, x, y);
    menu.set_pointing_to(Gdk::Rectangle(x, y, 1, 1));
    return &menu;
}

void SetlistFolderBar::runMenuChoice(const std::string& name, MenuChoice choice) {
    switch (choice) {
        case MenuChoice::edit: {
            for (const auto& folder : _scope.get(allSetlistTagsProvider).state().get()) {
                if (folder.name == name) {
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
