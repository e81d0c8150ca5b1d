#pragma once

// FolderManagementView: the "Setlist folders" screen: every folder in its
// order with its icon and how many setlists (of every collection, not
// archived) it holds. Rows move by their handle or Alt+Up/Down; a tap edits
// a folder, a long press or right click selects it; the selection bar edits
// one folder or deletes the selected ones. Back and Esc clear a selection
// before they leave. Reached at "/settings/folders" and from the folder
// bar's "Reorder folders". Main thread only.

#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "core/providers/provider_scope.hpp"
#include "core/router/route_state.hpp"
#include "features/setlists/domain/setlist.hpp"

namespace Gtk {
class Button;
class Label;
class Stack;
}  // namespace Gtk

namespace bramet {

class ReorderableList;

class FolderManagementView : public Gtk::Box {
public:
    explicit FolderManagementView(ProviderScope& scope);
    ~FolderManagementView() override;

    const std::vector<std::string>& selected() const { return _selectedNames; }
    void toggleSelection(const std::string& name);
    void clearSelection();
    void tapFolder(const std::string& name);
    void editSelected();
    void deleteSelected();
    void createFolder();
    void moveFolder(int from, int to);

    // "loading", "error", "empty" or "list".
    std::string bodyState() const;
    std::vector<std::string> rowNames() const { return _rowNames; }
    ReorderableList* list() const { return _list; }

private:
    void buildTop();
    void refresh();
    void refreshTop();
    void showRows(const std::vector<SetlistTag>& folders);
    Gtk::Widget* buildRow(const SetlistTag& folder, int count, bool selected);
    void setGuard();

    ProviderScope& _scope;
    std::weak_ptr<const void> _scopeLife;
    std::vector<std::string> _selectedNames;
    std::vector<SetlistTag> _folders;
    std::vector<std::string> _rowNames;
    Gtk::Stack* _top = nullptr;
    Gtk::Label* _count = nullptr;
    Gtk::Button* _edit = nullptr;
    Gtk::Widget* _actions = nullptr;
    Gtk::Stack* _body = nullptr;
    Gtk::Label* _error = nullptr;
    ReorderableList* _list = nullptr;
    int _backGuard = -1;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

Gtk::Widget* buildFolderManagementRoutePage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
