#pragma once

// SetlistDetailView: one setlist: a header with its cover, name, description
// and summary; its entries in sets, reorderable by their handles, removed by
// a swipe with Undo, and selectable for a multi-delete with Undo; a floating
// top bar with back, edit, add songs, share and live mode. Entries changed
// here show at once, ahead of the store; every list the store delivers then
// wins. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <gtkmm/box.h>

#include "core/providers/provider_scope.hpp"
#include "core/providers/subscriptions.hpp"
#include "core/router/route_state.hpp"
#include "features/setlists/domain/setlist.hpp"
#include "features/setlists/domain/setlist_rows.hpp"

namespace Gtk {
class Button;
class Label;
class ScrolledWindow;
class Stack;
}  // namespace Gtk

namespace bramet {

class Animator;
class ReorderableList;
class SelectionAppBar;
class SetlistCover;
class SetlistDetailController;
class TimerHandle;

class SetlistDetailView : public Gtk::Box {
public:
    SetlistDetailView(ProviderScope& scope, std::string setlistUuid);
    ~SetlistDetailView() override;

    const std::string& setlistUuid() const { return _uuid; }
    // "loading", "error", "empty" or "list".
    std::string bodyState() const;
    std::string titleText() const;
    std::string summaryText() const;
    const std::vector<std::string>& selected() const { return _selected; }
    // The entries as shown: the local list when set, else the delivered one.
    const std::vector<SetlistItem>& shownItems() const;
    const std::vector<SetlistRowEntry>& rows() const { return _rows; }
    ReorderableList& list() { return *_list; }
    bool swipeHintShown() const { return _showSwipeHint; }

    void toggleSelection(const std::string& itemUuid);
    void clearSelection();
    void deleteSelected();
    void openEditSheet();
    void openAddSongsSheet();
    void openCoverPage();
    // The share sheet over the entries as shown.
    void openShareSheet();
    void goLive();
    // What the list reports: a row moved, an entry swiped away, a row tapped.
    void moveRow(int from, int to);
    void removeItem(const SetlistItem& item);
    void tapItem(const SetlistItem& item, int position);
    // The row's taps come through here: its entry and place as they are now.
    void tapItemNamed(const std::string& itemUuid);
    std::optional<int> builtPositionOf(const std::string& itemUuid) const;
    void editNonSong(const SetlistItem& item);

private:
    void buildTopBar();
    void refresh();
    void refreshBars();
    void refreshHeader();
    void buildRows();
    void itemsDelivered();
    void setSwipe();
    void reopenAddSongsIfAsked();
    void sendOrders();
    void startSwipeHint(int row);
    std::optional<Setlist> record() const;
    std::optional<int> liveIndex() const;
    SetlistDetailController& controller();

    ProviderScope& _scope;
    std::weak_ptr<const void> _scopeLife;
    std::string _uuid;
    std::optional<std::vector<SetlistItem>> _localItems;
    // The entries a deletion of several is still removing from the store, one
    // after the other: the lists the store delivers meanwhile show without them.
    std::vector<std::string> _removing;
    // The entries the rows were built from (their taps look them up here).
    std::shared_ptr<const std::vector<SetlistItem>> _builtItems = std::make_shared<const std::vector<SetlistItem>>();
    std::vector<SetlistRowEntry> _rows;
    // Per row shown, what it was built from: an entry without its place (the
    // record's own, so an unchanged entry compares by identity), and a digest
    // of its state or of a set header.
    struct TileShown {
        std::optional<SetlistItem> item;
        std::size_t state = 0;
        bool operator==(const TileShown&) const = default;
    };
    std::unordered_map<std::string, TileShown> _tileStates;
    // The same for the rows of the last build (see buildRows).
    std::unordered_map<std::string, TileShown> _heldStates;
    std::vector<std::string> _selected;
    bool _showSwipeHint = false;
    bool _swipeHintUsed = false;
    int _backGuard = -1;

    Gtk::Stack* _bars = nullptr;
    Gtk::Button* _edit = nullptr;
    Gtk::Button* _share = nullptr;
    Gtk::Button* _live = nullptr;
    SelectionAppBar* _selectionBar = nullptr;
    int _barCount = -1;  // the count the selection bar shows
    Gtk::Label* _title = nullptr;
    Gtk::Label* _description = nullptr;
    Gtk::Label* _summary = nullptr;
    SetlistCover* _cover = nullptr;
    Gtk::Stack* _body = nullptr;
    Gtk::Label* _error = nullptr;
    Gtk::ScrolledWindow* _scroller = nullptr;
    ReorderableList* _list = nullptr;
    std::optional<std::tuple<std::optional<std::string>, std::string, std::optional<std::int64_t>>> _coverShown;
    // Orders dropped but not yet handed to the store (see moveRow).
    std::vector<std::vector<SetlistItem>> _unsentOrders;
    sigc::connection _sendOrders;
    std::unique_ptr<TimerHandle> _hintTimer;
    std::unique_ptr<Animator> _hint;
    Subscriptions _subscriptions;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

Gtk::Widget* buildSetlistDetailRoutePage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
