#pragma once

// SetlistsView: the setlists tab, and the list column of the wide setlists
// shell. The setlists of the current collection narrowed by the list's
// filter, a create button, a placeholder for every empty case, and a
// multi-selection with add to folder, archive or restore, and delete.
// Main thread only.

#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "core/providers/provider_scope.hpp"
#include "core/router/route_state.hpp"
#include "features/setlists/domain/setlist.hpp"

namespace Gtk {
class Button;
class Label;
class ScrolledWindow;
class Stack;
}  // namespace Gtk

namespace bramet {

class SelectionAppBar;
class SetlistListItem;

class SetlistsView : public Gtk::Box {
public:
    explicit SetlistsView(ProviderScope& scope);
    ~SetlistsView() override;

    const std::vector<std::string>& selected() const { return _selected; }
    void toggleSelection(const std::string& uuid);
    void selectAll();
    void clearSelection();
    void openCreateSheet();
    void archiveToggleSelection();
    void addSelectionToFolders();
    void deleteSelection();
    void addSetlistsToFolder();

    // What the body shows: "loading", "error", "placeholder" or "list".
    std::string bodyState() const;
    std::vector<SetlistListItem*> rows() const;
    // Builds the rows still waiting (tests; scrolling does it a page at a time).
    void buildAllRows();

private:
    void buildBars();
    void relabel();
    void refresh();
    void refreshWhenShown();
    void on_map() override;
    void refreshBars();
    void showRows(const std::vector<Setlist>& setlists);
    void buildMoreRows(std::size_t count);
    void setSwipe();
    std::optional<std::string> collectionLine() const;
    void failed(const std::string& error);

    ProviderScope& _scope;
    std::weak_ptr<const void> _scopeLife;
    std::vector<std::string> _selected;
    std::vector<Setlist> _shown;
    std::size_t _built = 0;
    bool _staleWhileHidden = false;
    Gtk::Stack* _bars = nullptr;
    Gtk::Label* _collection = nullptr;
    SelectionAppBar* _selectionBar = nullptr;
    Gtk::Button* _archiveButton = nullptr;
    Gtk::Stack* _body = nullptr;
    Gtk::Label* _error = nullptr;
    Gtk::Box* _placeholderSlot = nullptr;
    Gtk::ScrolledWindow* _scroller = nullptr;
    Gtk::Box* _list = nullptr;
    int _backGuard = -1;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

Gtk::Widget* buildSetlistsRoutePage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
