#pragma once

// The listening layer of a song page (the song screen, live mode): plays a
// recording of the song while it is read. A YouTube video plays in a small
// draggable panel, a local audio file in a mini player under the top bar, any
// other link in the system's browser or app. It owns the page's playback
// clock (which the players write and the viewer's follow mode reads) and the
// video panel's auto-tuck signal. Main thread only.
//
// A host page builds one with the services of its scope and places its parts:
//
//     ScoreListening listening(scoreListeningServicesOf(scope));
//     topColumn.pack_start(listening.audioPlayerSlot(), false, false);  // under the top bar
//     pageOverlay.add_overlay(listening.videoPanelLayer());            // over the sheet
//     pageOverlay.set_overlay_pass_through(listening.videoPanelLayer(), true);
//     pageOverlay.add_overlay(listening.listenHint());                  // near the Listen button
//     island.append(*listening.makeListenButton([this] { return _score; }));
//     listening.scoreChanged();                      // whenever _score changes
//     // follow mode reads listening.clock()
//
// Listen (a tap) plays the song's only link, asks which one when there are
// several, and opens the "Listening" sheet when there is none; holding it (or
// Menu on the focused button) manages the links without playing.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/revealer.h>

#include "core/platform/platform_channels.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/providers/timer_source.hpp"
#include "core/utils/record_ops.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/listening/presentation/auto_tuck_signal.hpp"
#include "features/listening/presentation/media_link_chooser_sheet.hpp"
#include "features/listening/presentation/open_media_link.hpp"
#include "features/listening/presentation/playback_clock.hpp"
#include "features/listening/presentation/score_media_links_sheet.hpp"
#include "l10n/app_messages.hpp"

namespace Gtk {
class Button;
class Overlay;
}  // namespace Gtk

namespace bramet {

class AnalyticsService;
class AppLifecycle;
class AudioMiniPlayer;
class PowerUpHintBubble;
class DraggableCornerPanel;
class MediaTitleLookup;
class PreferencesStore;
class ScoreRepository;
class SheetHost;
class SnackBarHost;
class YoutubeMiniPlayer;
struct YoutubeMiniPlayerSettings;

inline constexpr const char* kListenHintPreference = "listen_long_press_hint_v1";
inline constexpr const char* kVideoPanelSpotPreference = "score_player_panel_spot_v1";

struct ScoreListeningServices {
    const PlatformChannels* channels = nullptr;
    SheetHost* sheets = nullptr;
    SnackBarHost* snackBars = nullptr;
    TimerSource* timers = nullptr;
    AppMessages* messages = nullptr;
    std::shared_ptr<ScoreRepository> scores;
    std::shared_ptr<PreferencesStore> preferences;  // none: the hint shows each time, the panel spot is not kept
    std::shared_ptr<MediaTitleLookup> titles;       // none: links are not named
    std::shared_ptr<UrlLauncher> launcher;
    std::function<MediaLinksSheetServices()> sheetServices;
    std::function<MediaBadgeStyle()> badgeStyle;
    std::filesystem::path audioFolder;
    // The YouTube player page's settings (API script, ready timeout).
    std::shared_ptr<const YoutubeMiniPlayerSettings> youtube;
    std::shared_ptr<AnalyticsService> analytics;
    AppLifecycle* lifecycle = nullptr;  // none: the video is not paused when the app hides
    std::function<TimePoint()> now = [] { return std::chrono::system_clock::now(); };
    // The holders these services come from, kept as long as the layer.
    std::vector<std::shared_ptr<void>> keep;
};

ScoreListeningServices scoreListeningServicesOf(ProviderScope& scope);

class ScoreListening : public sigc::trackable {
public:
    explicit ScoreListening(ScoreListeningServices services, const MonotonicTime& time = steadyTime());
    ~ScoreListening();
    ScoreListening(const ScoreListening&) = delete;
    ScoreListening& operator=(const ScoreListening&) = delete;

    PlaybackClock& clock() { return _clock; }

    void openListening(const Score& score);
    void manageListening(const Score& score);
    void editListening(const Score& score, bool playOnAdd = true);
    // Closes an open player (live mode when it leaves a song).
    void stopListening();

    // The parts the host places. The audio slot goes under the top bar and is
    // empty (and takes no room) without an audio link; the video layer goes
    // over the page with pass-through set; the hint near the Listen button.
    Gtk::Widget& audioPlayerSlot() { return _audioSlot; }
    Gtk::Widget& videoPanelLayer() { return _videoLayer; }
    Gtk::Widget& listenHint() { return _hint; }

    // The Listen button ("score_detail_listen" unless named otherwise), for
    // the score the host shows now (none: disabled). Managed; the host packs it.
    Gtk::Button* makeListenButton(std::function<std::shared_ptr<const Score>()> currentScore,
                                  const std::string& name = "score_detail_listen");
    // Gives a host's own Listen button the look it has while a player is open.
    void markWhileListening(Gtk::Widget& button);
    // Call when the score the Listen button works on changes (loaded, gone).
    void scoreChanged();

    // What is open (tests, the Listen button's look).
    bool audioOpen() const { return _audioLink.has_value(); }
    bool videoOpen() const { return _videoId.has_value(); }
    const std::optional<std::string>& videoId() const { return _videoId; }
    AudioMiniPlayer* audioPlayer() const { return _audioPlayer.get(); }
    YoutubeMiniPlayer* videoPlayer() const { return _videoPlayer.get(); }
    DraggableCornerPanel* videoPanel() const { return _videoPanel; }
    bool hintVisible() const { return _hintVisible; }

    static const MonotonicTime& steadyTime();

private:
    void play(const Score& score, const ScoreMediaLink& link, std::function<void()> then);
    void playAudio(const std::string& scoreUuid, const ScoreMediaLink& link);
    void playVideo(const std::string& scoreUuid, const std::string& videoId);
    void loadCues(const std::string& mediaUrl);
    void clearCues();
    void closePlayer();
    void openVideoOutside(const std::string& videoId, bool blockedByUploader);
    void fillDuration(int seconds);
    void nameLinks(const Score& score, std::shared_ptr<MediaLinksHolder> holder);
    // Writes what `change` makes of the version as stored at that moment.
    void save(const std::string& uuid, std::function<std::optional<Score>(const Score&)> change,
              std::function<void(const Score&)> then);
    void removeAudio();
    void removeVideo();
    void maybeShowListenHint();
    void dismissListenHint(bool remember);
    void showPlayers();
    void snack(const std::string& text);
    void later(std::function<void()> step);
    const AppLocalizations& l10n() const { return _services.messages->current(); }
    bool mounted() const { return *_alive; }

    ScoreListeningServices _services;
    PlaybackClock _clock;
    const MonotonicTime& _time;
    std::unique_ptr<AutoTuckSignal> _videoAutoTuck;
    std::optional<ScoreMediaLink> _audioLink;
    std::optional<std::string> _videoId;
    std::optional<std::string> _listeningScoreUuid;
    std::optional<std::string> _cueMediaUrl;
    bool _hintVisible = false;
    std::unique_ptr<TimerHandle> _hintTimer;

    Gtk::Box _audioSlot;
    Gtk::Box _videoLayer;
    Gtk::Revealer _hint;
    std::unique_ptr<PowerUpHintBubble> _hintBubble;
    std::unique_ptr<AudioMiniPlayer> _audioPlayer;
    DraggableCornerPanel* _videoPanel = nullptr;  // managed by the video layer
    std::unique_ptr<YoutubeMiniPlayer> _videoPlayer;
    sigc::signal<void(bool)> _playerOpen;
    sigc::signal<void()> _scoreChanged;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
