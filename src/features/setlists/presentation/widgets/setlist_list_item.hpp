#pragma once

// SetlistListItem: the row of one setlist wherever setlists are listed:
// cover, name, summary and date, the "Archived" and folder chips, and the
// setlist's menu (edit, duplicate, archive or restore, add to or remove from
// a folder, delete). Focusable: Enter opens it, Menu or Shift+F10 does what
// a long press does. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/eventbox.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>

#include "core/providers/provider_scope.hpp"
#include "features/setlists/domain/setlist_timing.hpp"

namespace Gtk {
class Box;
class Button;
class Label;
class Overlay;
class Popover;
}  // namespace Gtk

namespace bramet {

class AppLocalizations;
class HighlightedText;
class SetlistCover;

// "3 songs · 12:40 - 12/05/2026": the summary without sets ("No songs" while
// the totals have not come) and the short date.
std::string setlistRowSummary(const AppLocalizations& l10n, const std::optional<SetlistTotals>& totals,
                              const std::optional<DateTime>& date);

class SetlistListItem : public Gtk::EventBox {
public:
    enum class Action { rename, duplicate, archiveToggle, addToFolder, removeFromFolder, remove };

    struct Parts {
        Setlist setlist;
        std::function<void()> onTap;        // none: opens the setlist
        std::function<void()> onLongPress;  // also a right click, Menu, Shift+F10
        Gtk::Widget* trailing = nullptr;    // managed; none: the menu button
        std::string highlightQuery;
        bool showDivider = true;
        bool isSelected = false;
    };

    SetlistListItem(ProviderScope& scope, Parts parts);

    const Setlist& setlist() const { return _parts.setlist; }
    void setSelected(bool selected);
    void tap();
    void longPress();
    // The menu's entries for the current filter, in order.
    std::vector<Action> menuActions() const;
    // Opens the menu at the row's menu button; the menu goes away when closed.
    Gtk::Popover& openMenu();
    void run(Action action);
    std::string summaryText() const;

protected:
    bool on_key_press_event(GdkEventKey* event) override;

private:
    void refreshSummary();
    void addCheck();
    void duplicate();
    void toggleArchive();
    void addToFolder();
    void removeFromFolder();
    void confirmDelete();

    ProviderScope& _scope;
    Parts _parts;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    Gtk::Box* _tile = nullptr;
    Gtk::Label* _summary = nullptr;
    Gtk::Overlay* _coverOverlay = nullptr;
    Gtk::Widget* _check = nullptr;
    Gtk::Button* _menuButton = nullptr;
    Glib::RefPtr<Gtk::GestureMultiPress> _press;
    Glib::RefPtr<Gtk::GestureLongPress> _long;

public:
    ~SetlistListItem() override { *_alive = false; }
};

}  // namespace bramet
