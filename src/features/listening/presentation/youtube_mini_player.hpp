#pragma once

// The video panel's player: the YouTube player page in a web view 200 pixels
// high on black, the edge seek bar over it once the page is ready (a spinner
// before), and the controls bar under it. The page's messages move the
// host's clock; the page is paused when the app goes to the background.
// Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/presentation/app_lifecycle.hpp"
#include "core/presentation/widgets/draggable_corner_panel_geometry.hpp"
#include "features/listening/presentation/youtube_player_session.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

class PlayerControlsBar;
class VideoEdgeSeekBar;
class YoutubePlayerWebView;

struct YoutubeMiniPlayerSettings {
    std::chrono::milliseconds readyTimeout{20000};
    std::string apiScriptUrl{YoutubePlayerDocument::defaultApiScriptUrl};
    // Tests load the page from a loopback server: its origin is admitted and
    // the page is loaded under it. The app leaves both empty.
    std::string baseUrl;
    std::vector<std::string> extraAllowedOrigins;
    std::filesystem::path contentFilterFolder;
};

class YoutubeMiniPlayer : public Gtk::Box {
public:
    struct Inputs {
        std::string videoId;
        PanelSide side = PanelSide::right;  // passed to the controls bar
        bool peeking = false;               // tucked: the video and the seek bar take no input
        std::function<void()> onClose;
        std::function<void(bool blockedByUploader)> onBlocked;
        std::function<void(int seconds)> onDuration;
    };
    struct Services {
        PlaybackClock& clock;
        TimerSource& timers;
        const MonotonicTime& time;
        std::shared_ptr<AnalyticsService> analytics;
        AppLifecycle* lifecycle = nullptr;
    };

    YoutubeMiniPlayer(const AppLocalizations& l10n, Services services, Inputs inputs,
                      const YoutubeMiniPlayerSettings& settings);
    ~YoutubeMiniPlayer() override;

    YoutubePlayerSession& session() { return *_session; }
    // The panel tucked or out, and its side: the panel builds its content
    // again on each change and gets this same player back.
    void setPlacement(bool peeking, PanelSide side);
    // Taken off the screen, to be destroyed later: the page and the session go
    // now, so nothing the page still sends reaches the clock, which may go
    // before this player does.
    void retire();

private:
    void refresh();

    const AppLocalizations& _l10n;
    Inputs _inputs;
    std::unique_ptr<YoutubePlayerSession> _session;
    std::unique_ptr<YoutubePlayerWebView> _web;
    Gtk::Overlay _video;
    Gtk::Widget* _cover = nullptr;
    Gtk::Widget* _shield = nullptr;
    VideoEdgeSeekBar* _seekBar = nullptr;
    PlayerControlsBar* _controls = nullptr;
    PlaybackClock& _clock;
    sigc::connection _lifecycle;
};

}  // namespace bramet
