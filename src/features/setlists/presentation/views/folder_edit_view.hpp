#pragma once

// FolderEditView: the full screen that creates a setlist folder or edits
// one: its name, its icon and which of the offered setlists it holds. Nothing
// is written before Save, which stores name, icon and members in one
// transaction; a name another folder carries is refused and the screen
// stays. Leaving by the back button, Esc or the system back drops the
// changes. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "core/providers/provider_scope.hpp"
#include "core/providers/timer_source.hpp"
#include "features/setlists/domain/setlist.hpp"

namespace Gtk {
class Button;
class Entry;
class Label;
class Revealer;
class Stack;
}  // namespace Gtk

namespace bramet {

class FolderIconSelectorButton;

class FolderEditView : public Gtk::Box {
public:
    // `close` takes the screen away (it may run after the view is gone).
    FolderEditView(ProviderScope& scope, std::optional<SetlistTag> folder, std::vector<Setlist> setlists,
                   std::function<void()> close);
    ~FolderEditView() override;

    bool isValid() const;
    const std::vector<std::string>& memberUuids() const { return _selectedUuids; }
    const std::string& iconName() const { return _iconName; }
    // "empty" or "list".
    std::string bodyState() const;
    // The uuids of the rows shown, in the offered order.
    std::vector<std::string> shownUuids() const;
    std::string headerText() const;

    void removeSetlist(const std::string& uuid);
    void openSetlistPicker();
    void addSetlists(const std::vector<std::string>& uuids);
    void save();

private:
    void relabel();
    void refreshHeader();
    void rebuildRows(const std::vector<std::string>& appearing);
    Gtk::Widget* buildRow(const Setlist& setlist);
    const Setlist* setlistOf(const std::string& uuid) const;

    ProviderScope& _scope;
    std::optional<SetlistTag> _folder;
    std::vector<Setlist> _setlists;
    std::function<void()> _close;
    std::string _iconName;
    std::vector<std::string> _selectedUuids;
    bool _saving = false;
    Gtk::Entry* _name = nullptr;
    Gtk::Button* _save = nullptr;
    FolderIconSelectorButton* _icon = nullptr;
    Gtk::Label* _header = nullptr;
    Gtk::Button* _headerAdd = nullptr;
    Gtk::Stack* _body = nullptr;
    Gtk::Box* _rows = nullptr;
    std::unique_ptr<TimerHandle> _emptyTimer;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
