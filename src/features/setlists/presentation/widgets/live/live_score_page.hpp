#pragma once

// LiveModeScorePage: a song entry of the setlist in live mode. The page in
// view drives the one app-wide viewer-settings holder with the entry's
// settings; a page beside it (or under a guest song) renders with its own
// copy, so a swipe never shows one song in another's settings. On the sheet
// it shows the entry's stage note; an entry without its version shows
// "Score not found" and still steps the song by pedal. Main thread only.

#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/providers/subscriptions.hpp"
#include "features/song/presentation/live_ui_state.hpp"
#include "features/viewer/presentation/providers/viewer_settings.hpp"
#include "features/setlists/domain/setlist.hpp"
#include "features/setlists/presentation/widgets/live/live_page_services.hpp"

namespace bramet {

class PaneScope;
class PedalListener;
class PlaybackClock;
class StageNoteBanner;

class LiveModeScorePage : public Gtk::EventBox {
public:
    struct Inputs {
        std::string setlistUuid;
        SetlistItem item;
        bool isActive = false;
        bool controlsVisible = true;
        LiveUiState uiState = LiveUiState::normal;
        bool lyricsOnly = false;
        std::function<void()> onEnterFocus;
        std::function<void()> onSingleTap;
        std::function<void()> onInteraction;
        std::function<void(bool)> onAutoscrollChanged;
        PlaybackClock* playbackClock = nullptr;
        std::function<void(int)> onSongStep;
        std::function<void(const SetlistItem&)> onItemChanged;
        // The sheet scrolled by `delta` to `offset` (the header's scroll rule).
        std::function<void(double delta, double offset)> onScroll;
    };

    LiveModeScorePage(LivePageServices& services, Inputs inputs);
    ~LiveModeScorePage() override;

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return _in; }

    // What is shown (tests and the host).
    InteractiveScoreViewer* viewer() { return _viewer.get(); }
    StageNoteBanner* banner() { return _banner.get(); }
    const std::optional<ViewerSettings>& ownSettings() const { return _ownSettings; }
    bool applying() const { return _applying; }
    bool noteDismissed() const { return _noteDismissed; }
    // The "Score not found" page's pedal handler (tests feed actions here).
    void onPedal(PedalAction action);
    void editNote();

protected:
    void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

private:
    std::string scoreUuid() const;
    std::string settingsKey() const;
    void readOwn(bool active);
    void activate();
    void build();
    InteractiveViewerInputs viewerInputs();
    void onPaneMuted(bool muted);
    void watchScroll();

    LivePageServices& _services;
    Inputs _in;
    bool _noteDismissed = false;
    std::optional<ViewerSettings> _ownSettings;
    std::shared_ptr<const Score> _score;  // the version the viewer was given
    bool _paneMuted = false;
    bool _applying = false;
    std::unique_ptr<InteractiveScoreViewer> _viewer;
    std::unique_ptr<StageNoteBanner> _banner;
    std::unique_ptr<Gtk::Label> _missing;
    std::unique_ptr<PedalListener> _pedals;
    PaneScope* _pane = nullptr;
    Subscriptions _paneConnections;
    Subscriptions _scrollConnections;
    double _lastOffset = 0;
    sigc::connection _messagesConnection;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
