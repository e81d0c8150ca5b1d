#pragma once

// ScoreDetailView: the song screen of "score/:id". One version of a song on
// the viewer, under floating controls: the back island with the version pill,
// the actions island (Listen, Edit, Settings), the listen hint and the audio
// mini player. It owns the control state (normal, focus, peek: focus makes
// the window full screen), keeps the screen awake while it is shown and the
// app is in front, and loads the version's own viewer settings when it shows
// and when its pane comes back. Main thread only.

#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/presentation/widgets/delayed_progress.hpp"
#include "core/presentation/widgets/scrub_menu.hpp"
#include "features/songs/presentation/providers/score_by_id.hpp"
#include "features/songs/presentation/providers/score_memory_cache.hpp"
#include "core/providers/subscriptions.hpp"
#include "core/utils/task.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/songs/presentation/tag_list_controller.hpp"
#include "features/song/presentation/focus_fullscreen.hpp"
#include "features/song/presentation/live_ui_state.hpp"
#include "features/song/presentation/sheet_taps.hpp"
#include "features/viewer/presentation/versions/slide_on_change.hpp"
#include "features/viewer/presentation/interactive/interactive_score_viewer.hpp"
#include "features/viewer/presentation/widgets/chordpro_viewer.hpp"

namespace bramet {

class AnnotationRepository;
class AppLifecycle;
enum class AppLifecycleState;
class KeyChangeAnswers;
class PaneScope;
class PlatformChannels;
class PreferencesStore;
class Router;
class ScoreDetailTopBar;
class ScoreListening;
class ScreenAwake;
class ScreenAwakeWhileShown;
class ScrubMenuButton;
class DesktopShortcuts;
class WindowKeys;
class MidiInput;
struct ChordDiagramServices;
struct ChordVoicing;

struct ScoreDetailServices {
    ChordProViewer::Services viewer;
    std::shared_ptr<ScoreRepository> scores;
    ScoreMemoryCache* cache = nullptr;
    // The version's stream (scoreByIdProvider); none: only the cache.
    std::function<std::shared_ptr<ScoreByIdStream>(const std::string&)> scoreById;
    TagListController* tags = nullptr;
    const PlatformChannels* channels = nullptr;
    Router& router;
    WindowKeys* keys = nullptr;
    MidiInput* midi = nullptr;  // MIDI pedals; none: keys only
    // The back button: the pane-aware one, running the given action outside a pane.
    std::function<Gtk::Widget*(std::function<void()>)> makeBackButton;
    ScreenAwake* awake = nullptr;
    AppLifecycle* lifecycle = nullptr;
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<ChordDiagramServices> diagrams;
    // Counts a use of the version switch (the usage statistics).
    std::function<void()> versionsUsed;
    LiveUiController::Clock clock;
    bool example = false;
    // The listening layer (players, video panel, listen hint); none: Listen only runs the hooks.
    std::shared_ptr<ScoreListening> listening;
    // What the reading surface needs beyond the sheet (its time is the
    // screen's clock): pinch state, play session, pedals, the PDF paging
    // default, usage counts and the tempo sheet.
    struct Reading {
        IsPinchingNotifier* pinching = nullptr;
        // The app-wide play session: opened for the version on screen.
        std::shared_ptr<PlaySessionTracker> session;
        std::function<PedalBindings()> pedalBindings;
        std::function<bool()> defaultPdfContinuous;
        std::function<void(bool metronome)> featureUsed;
        decltype(InteractiveViewerInputs::editBpm) editBpm;
        // Where the ink of each version is kept; none: no ink tools.
        std::shared_ptr<AnnotationRepository> annotations;
        std::function<void()> inkNotSaved;
    } reading;
    // What the neighbouring pieces open; each may be missing.
    struct Hooks {
        // The viewer settings sheet (with Share and Setlist unless the example song).
        std::function<void(std::shared_ptr<const Score>, bool example)> settings;
        std::function<void(std::shared_ptr<const Score>)> listen;
        std::function<void(std::shared_ptr<const Score>)> manageListening;
        // Opens the editor for a version and answers the version to show after it, or none.
        std::function<void(const std::string&, std::function<void(std::optional<std::string>)>)> editor;
        // The cover page of the version (a tap on the sheet's cover).
        std::function<void(std::shared_ptr<const Score>)> cover;
    } hooks;
    // The holders the screen reads, kept as long as the screen.
    std::vector<std::shared_ptr<void>> keep;
};

class ScoreDetailView : public Gtk::Overlay {
public:
    ScoreDetailView(std::string scoreId, ScoreDetailServices services);
    ~ScoreDetailView() override;

    const std::string& scoreId() const { return _scoreId; }
    LiveUiController& uiState() { return *_ui; }
    ScoreDetailTopBar& topBar() { return *_topBar; }
    InteractiveScoreViewer& viewer() { return *_viewer; }
    ScrubMenuAnchor* versionMenu() { return _versionAnchor; }
    const std::vector<ScoreVersionSummary>& versions() const { return _versions; }
    std::shared_ptr<const Score> score() const { return _score; }
    bool coachingShown() const { return _coaching != nullptr; }
    bool fullscreenAsked() const { return _fullscreen.asked(); }
    ScoreListening* listening() const { return _services.listening.get(); }

    // The screen's actions, also run by keys and tests.
    void switchVersion(const std::string& uuid);
    void openEditor(const std::string& uuid);
    void openSettings();
    void showChordDiagram(const std::string& chord, const std::optional<ChordVoicing>& voicing);
    // A tap on the sheet, as the viewer reports it.
    void sheetTapped();

protected:
    void on_map() override;
    void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

private:
    void buildTopBar();
    void watchScore();
    void refreshScore();
    void showScore(std::shared_ptr<const Score> score);
    void showMessage(const std::string& text);
    void dropProgress();
    int currentVersionIndex() const;
    void answerProposal(const KeyChangeProposal& proposal, bool accepted);
    void watchVersions(const std::string& songUuid);
    void showVersions();
    void showControls();
    void setImmersive(bool immersive);
    void onOffset(double offset);
    void sheetBuilt(ChordProViewer& sheet);
    void watchSurface();
    void syncViewer();
    // How far down the top bar reaches over the viewer (px).
    double topBarBottom() const;
    void onPaneMuted(bool muted);
    void onLifecycle(AppLifecycleState state);
    void relabel();
    void showTheme();
    void showTags();
    Task<void> askCoaching();
    void hideCoaching();

    std::string _scoreId;
    ScoreDetailServices _services;
    std::unique_ptr<LiveUiController> _ui;
    std::unique_ptr<SheetTaps> _taps;
    std::shared_ptr<KeyChangeAnswers> _answers;
    Gtk::Overlay _body;
    SlideOnChange _band;
    std::unique_ptr<InteractiveScoreViewer> _viewer;
    Gtk::Label _message;
    std::unique_ptr<DelayedProgress> _progress;
    ScoreDetailTopBar* _topBar = nullptr;
    Gtk::Widget* _scaffold = nullptr;
    ScrubMenuController _versionController;
    ScrubMenuAnchor* _versionAnchor = nullptr;
    Gtk::Widget* _coaching = nullptr;
    std::shared_ptr<const Score> _score;
    std::vector<ScoreVersionSummary> _versions;
    std::optional<std::string> _watchedSong;
    std::shared_ptr<ScoreByIdStream> _stream;
    StreamSubscription _versionsWatch;
    SheetScope _scope;
    double _lastOffset = 0;
    bool _barSyncQueued = false;
    bool _mappedBefore = false;
    std::unique_ptr<ScreenAwakeWhileShown> _awake;
    ScrubMenuButton* _versionPill = nullptr;
    FocusFullscreen _fullscreen;
    bool _paneMuted = false;
    PaneScope* _pane = nullptr;
    int _backGuard = -1;
    Subscriptions _connections;
    Subscriptions _scoreConnections;
    Subscriptions _paneConnections;
    Subscriptions _surfaceConnections;  // the sheet or PDF pages on screen
    std::unique_ptr<DesktopShortcuts> _shortcuts;
    GtkGesture* _tapGesture = nullptr;
    double _pressX = 0, _pressY = 0;
    bool _pressOnControl = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    friend void scoreDetailPressed(GtkGestureMultiPress*, int, double, double, gpointer);
    friend void scoreDetailReleased(GtkGestureMultiPress*, int, double, double, gpointer);
};

}  // namespace bramet
