#pragma once

// The library tab's screen: the app bar (or the selection bar while rows are
// selected), the greeting and resume header that folds away as the list
// scrolls up, and the rounded panel with the current collection's songs,
// the welcome of an empty library, a progress circle or an error. It owns
// the selection, the sort in effect, the header's collapse and the first
// page; the list gets them as inputs. Main thread only.
//
// Slots other screens fill:
//   homepage.setCollectionPill(*pill);                 // first row of the list
//   homepage.appBar().setSelectionBar(*bar, update);   // bar while rows are selected

#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include "core/presentation/widgets/progress_ring.hpp"
#include <gtkmm/stack.h>

#include "core/presentation/widgets/paint_layer.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/providers/subscriptions.hpp"
#include "features/library/presentation/filters/library_filters_sheet_state.hpp"
#include "features/library/presentation/home/home_app_bar.hpp"
#include "features/library/presentation/home/home_panel_chrome.hpp"
#include "features/library/presentation/home/home_rules.hpp"
#include "features/library/presentation/home/nested_header_scroll.hpp"
#include "features/library/presentation/score_library_list.hpp"

namespace bramet {

class AfterFirstFrame;
class CloudBackupHintBanner;
class HomeCoverNotices;
class HomeHeader;
class LibraryFilterBadgeButton;
class LibraryFirstPage;
class LibrarySyncSlot;
class Router;

// Selection clicks of the home header; a count, since the desktop has no
// vibration. Tests read it.
struct HomeHaptics {
    int selectionClicks = 0;
};
inline const Provider<HomeHaptics> homeHapticsProvider{"homeHaptics",
                                                       [](ProviderScope&) { return std::make_shared<HomeHaptics>(); }};

class Homepage : public Gtk::Box {
public:
    explicit Homepage(ProviderScope& scope);
    ~Homepage() override;

    // The pill (managed) goes in the list's header row once the list is built.
    void setCollectionPill(Gtk::Widget& pill);
    HomeAppBar& appBar() { return _appBar; }

    // For tests and the screen's own keys. The list is built when the panel
    // first shows it (a start on an empty library shows the welcome instead),
    // or here.
    ScoreLibraryList& list();
    NestedHeaderScroll& headerScroll() { return _scroll; }
    const HomeSelection& selection() const { return _selection; }
    std::string panelState() const { return _panelStack.get_visible_child_name(); }
    bool panelFlat() const { return _flat; }
    std::string effectiveSort() const;
    HomeHeader& visibleHeader() { return *_visibleHeader; }
    LibraryFilterBadgeButton& filterButton() {
        list();
        return *_filterButton;
    }
    // The newer-backup hint, built when the first one comes (none before).
    CloudBackupHintBanner* backupHint() { return _backupHint.get(); }

    // What the filter sheet hands back: the sort (stored) and the run's filters.
    void onFiltersChanged(const LibrarySortAndFilters& values);
    void toggleSelection(const std::string& uuid);
    void selectAll();
    void clearSelection();
    // A scroll of `delta` px over the home body: the header folds first.
    void scrollBy(double delta);

protected:
    bool on_key_press_event(GdkEventKey* event) override;

private:
    void update();
    // Builds the library list and its filter button on the first call.
    ScoreLibraryList& ensureList();
    void updateFilterButton();
    void warmRowFonts();
    void updatePanel();
    void updateHeaderGeometry();
    void ensureBackupHint();
    void placeBackupHint();
    void loadSortOnce();

    bool onListScroll(GdkEventScroll* event, bool overList);
    void selectionChanged();
    void returnFocusToList();
    void watchWindowFocus();
    void windowFocusMoved(Gtk::Widget* focus);
    void openSong(const Score& song, const std::string& uuid);
    bool isNumbered() const;
    // The whole library has a value and no song (false while it loads).
    bool libraryEmpty() const;
    std::shared_ptr<const std::vector<Score>> currentSongs() const;

    ProviderScope& _scope;
    Router& _router;
    HomeSelection _selection;
    std::string _sortKey = "title";
    bool _sortAscending = true;
    bool _sortLoaded = false;
    bool _sortOverridden = false;
    bool _loadedOnce = false;
    bool _flat = false;
    // Whether the library was empty at the last update.
    bool _libraryEmpty = false;
    std::optional<std::string> _currentUuid;
    std::shared_ptr<LibraryFirstPage> _firstPage;
    NestedHeaderScroll _scroll;
    PanelTopShadow _shadowPainter;
    int _backGuard = 0;
    bool _reconcileQueued = false;
    std::string _welcomeLocale;
    std::string _loggedError;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    sigc::connection _windowFocus;
    bool _focusOnSnackBar = false;

    HomeAppBar _appBar;
    Gtk::Overlay _body;
    Gtk::Box _nested{Gtk::ORIENTATION_VERTICAL, 0};
    // Reserves the header's room only: no window of its own.
    PaintLayer _ghost;
    InkBleed _bleed;
    Gtk::Box _panel{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Stack _panelStack;
    std::unique_ptr<ScoreLibraryList> _list;
    // The collection pill while the list is not built yet.
    Gtk::Widget* _pendingPill = nullptr;
    ProgressRing _spinner;
    Gtk::Label _error;
    Gtk::Box _welcomeHost{Gtk::ORIENTATION_VERTICAL, 0};
    // The syncing placeholder of an empty library while a sync run goes on.
    Gtk::Box _syncingHost{Gtk::ORIENTATION_VERTICAL, 0};
    LibrarySyncSlot* _syncSlot = nullptr;
    HeaderClip _visibleClip;
    HomeHeader* _visibleHeader = nullptr;
    PaintLayer _shadow;
    std::unique_ptr<CloudBackupHintBanner> _backupHint;
    LibraryFilterBadgeButton* _filterButton = nullptr;
    std::unique_ptr<HomeCoverNotices> _coverNotices;
    // Tells the first frame that shows the panel's content (not its progress circle).
    std::unique_ptr<AfterFirstFrame> _firstContentFrame;
    Subscriptions _subscriptions;
};

}  // namespace bramet
