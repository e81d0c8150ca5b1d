#pragma once

// LiveModeView: a whole setlist on stage, one page per entry in a sideways
// pager, under floating controls: back, the counter that opens the setlist
// menu, and Listen and Settings for the song in view. Pages turn by swipe,
// by the left and right edge strips, by pedals and keys, or from the menu.
// A tap toggles the controls; a double tap goes to focus (the window full
// screen, nothing but the music), where a tap peeks at the controls for 5 s.
// While open it holds off automatic sync, keeps the screen awake while the
// app is in front, runs one play session per song shown and tells the
// setlist's live index which entry it shows; all of it ends with the
// screen, whatever way it is left. Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/presentation/widgets/scrub_menu.hpp"
#include "features/songs/presentation/providers/score_by_id.hpp"
#include "features/songs/presentation/providers/score_memory_cache.hpp"
#include "core/providers/subscriptions.hpp"
#include "core/utils/task.hpp"
#include "features/song/presentation/focus_fullscreen.hpp"
#include "features/song/presentation/live_ui_state.hpp"
#include "features/setlists/domain/setlist.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/widgets/live/live_page_services.hpp"
#include "core/providers/sync_holds.hpp"

namespace bramet {

class AppLifecycle;
class CoverCache;
enum class AppLifecycleState;
class AppReviewService;
class DesktopShortcuts;
class LiveIndexNotifier;
class LiveGuestScorePage;
class LiveModeScorePage;
class LiveSearchCard;
class ScoreListController;
class ScoreSettingsRepository;
class LivePager;
class LivePausePage;
class PlaySessionTracker;
class PreferencesStore;
class ScoreListening;
class ScreenAwake;
class ScreenAwakeWhileShown;
class SetlistDetailController;
class StageIconButton;

struct LiveModeServices {
    LivePageServices pages;
    Router& router;
    // The setlist's entries; `fresh` subscribes anew (Retry after an error).
    std::function<std::shared_ptr<SetlistItemsHolder>(bool fresh)> items;
    SetlistsHolder* setlists = nullptr;
    SetlistDetailController* controller = nullptr;
    LiveIndexNotifier* liveIndex = nullptr;
    SyncHolds* syncHolds = nullptr;
    std::shared_ptr<PlaySessionTracker> session;
    std::shared_ptr<AppReviewService> review;
    ScreenAwake* awake = nullptr;
    AppLifecycle* lifecycle = nullptr;
    std::shared_ptr<PreferencesStore> preferences;
    LiveUiController::Clock clock;
    // The back button: the pane-aware one, running the given action outside a pane.
    std::function<Gtk::Widget*(std::function<void()>)> makeBackButton;
    std::shared_ptr<ScoreListening> listening;
    // The library search: the whole library, the search, the cache it fills
    // and a version read in full for a guest.
    ScoreListController* library = nullptr;
    std::shared_ptr<ScoreRepository> scores;
    ScoreMemoryCache* cache = nullptr;
    std::function<std::shared_ptr<ScoreByIdStream>(const std::string&)> scoreById;
    // The versions' own settings: the capo saved with each, for the menu.
    std::shared_ptr<ScoreSettingsRepository> scoreSettings;
    // The menu's covers, when the library shows covers; none: no covers.
    CoverCache* covers = nullptr;
    std::function<bool()> showCovers;
    struct Hooks {
        std::function<void()> liveModeStarted;
        std::function<void(bool pdf)> songOpened;
        // The viewer settings sheet of the song in view (setlist mode when an entry is given).
        std::function<void(const std::string& versionUuid, std::optional<SetlistItem> item,
                           std::shared_ptr<Observable<bool>> lyricsOnly)>
            settings;
        std::function<void(const std::string&)> listen;
        std::function<void(const std::string&)> manageListening;
        std::function<void(const std::string&)> share;
        std::function<void(const std::string&)> edit;
    } hooks;
    std::vector<std::shared_ptr<void>> keep;
};

class LiveModeView : public Gtk::Overlay {
public:
    static constexpr const char* kSyncHoldReason = "modalità live";
    static constexpr const char* kScrubHintKey = "live_scrub_powerup_v1";

    LiveModeView(std::string setlistUuid, int initialIndex, LiveModeServices services);
    ~LiveModeView() override;

    // What is shown: "loading", "error", "empty" or "items".
    std::string bodyState() const;
    int currentIndex() const { return _currentIndex; }
    const std::vector<SetlistItem>& items() const { return _items; }
    LiveUiController& uiState() { return *_ui; }
    LivePager* pager() { return _pager; }
    LiveModeScorePage* scorePage(int index);
    LivePausePage* pausePage(int index);
    Gtk::Widget& header() { return _header; }
    bool headerShown() const;
    bool coachingShown() const { return _coaching != nullptr; }
    bool fullscreenAsked() const { return _fullscreen.asked(); }
    ScrubMenuController& menu() { return _scrubMenu; }
    ScrubMenuAnchor* counterAnchor() { return _counterAnchor; }
    bool scrubHintVisible() const { return _scrubHintVisible; }
    const std::shared_ptr<Observable<bool>>& lyricsOnly() const { return _lyricsOnly; }
    const std::set<std::string>& playedUuids() const { return _playedUuids; }
    const std::shared_ptr<const Score>& guest() const { return _guest; }
    LiveGuestScorePage* guestPage() { return _guestPage; }
    bool searchOpen() const { return _searchOpen; }
    LiveSearchCard* searchCard();

    // The screen's operations, also run by keys, pages and tests.
    void nextPage();
    void previousPage();
    void songStep(int step);
    void jumpToSetlistItem(int index);
    void handleSingleTap();
    void enterFocusMode();
    void exitFocusMode();
    void resetPeekTimer();
    void closeDropdown();
    void openSettings();
    void openLibrarySearch();
    void closeLibrarySearch();
    void handleSearchFocusChanged(bool focused);
    void openGuestScore(std::shared_ptr<const Score> score);
    void returnToSetlist();
    void addGuestToSetlist();
    // A press released at (x, y) of the screen: the edge strips' rule.
    // True when a strip took it.
    bool edgeTap(double x, double y);

private:
    void watchItems(bool fresh);
    void refresh();
    void showState(const std::string& state);
    void buildStates();
    void ensurePager();
    Gtk::Widget* buildPage(int index);
    void updatePages();
    bool pageActive(int index) const;
    bool pageControlsVisible() const;
    void onPageChanged(int page);
    int effectiveCurrentIndex();
    void trackScore();
    void showControls();
    void readLyricsOnly();
    void onLiveIndex(const std::optional<int>& index);
    void onLifecycle(AppLifecycleState state);
    void onAutoscroll(bool running);
    void updateItem(const SetlistItem& item);
    void readSavedCapos();
    Task<void> askCoaching();
    void hideCoaching();

    // The header (live_mode_header.cpp).
    void buildHeader();
    void showHeader();
    void showCounter();
    void showRightIsland();
    Gtk::Widget& buildDropdownMenu(const ScrubMenuContext& context);
    void onDropdownOpened();
    void onDropdownClosed();
    Task<void> maybeShowScrubHint();
    void relabel();

    std::string _setlistUuid;
    int _initialIndex;
    LiveModeServices _services;
    std::unique_ptr<LiveUiController> _ui;
    int _currentIndex;
    bool _autoscrolling = false;
    std::shared_ptr<SetlistItemsHolder> _itemsHolder;
    std::vector<SetlistItem> _items;
    bool _itemsLoaded = false;
    std::shared_ptr<Observable<bool>> _lyricsOnly = std::make_shared<Observable<bool>>(false);
    SyncHold _syncHold;
    std::chrono::steady_clock::time_point _liveStartedAt;
    std::optional<std::string> _trackedUuid;
    std::set<std::string> _playedUuids;
    std::unique_ptr<ScreenAwakeWhileShown> _awake;
    FocusFullscreen _fullscreen;
    std::unique_ptr<DesktopShortcuts> _shortcuts;
    int _backGuard = -1;

    // The layers.
    Gtk::Overlay _body;
    Gtk::Stack _states;
    Gtk::Label _errorText;
    Gtk::Label _emptyText;
    Gtk::Button* _retryButton = nullptr;
    Gtk::Button* _emptyBack = nullptr;
    Gtk::Box _pagerBox;
    LivePager* _pager = nullptr;
    Glib::RefPtr<Gtk::GestureMultiPress> _strips;
    double _stripPressX = 0, _stripPressY = 0;
    bool _stripPressed = false;
    Gtk::Widget* _coaching = nullptr;

    // The header.
    Gtk::Box _header;
    Gtk::Box _slots;
    Gtk::Box _leftSlot, _centerSlot, _rightSlot;
    ScrubMenuController _scrubMenu;
    ScrubMenuAnchor* _counterAnchor = nullptr;
    ScrubMenuButton* _counterButton = nullptr;
    Gtk::Button* _backToSetlist = nullptr;
    Gtk::Widget* _rightIsland = nullptr;
    std::string _rightKind;
    // The song the right island's buttons act on.
    std::string _rightScoreUuid;
    bool _scrubHintVisible = false;
    bool _searchOpen = false;
    bool _searchFocused = false;
    std::shared_ptr<const Score> _guest;
    // The capo saved with each version of the setlist, once read.
    std::map<std::string, std::optional<int>> _savedCapos;
    std::set<std::string> _capoAsked;
    LiveGuestScorePage* _guestPage = nullptr;
    std::unique_ptr<TimerHandle> _scrubHintTimer;

    Subscriptions _connections;
    Subscriptions _itemConnections;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
