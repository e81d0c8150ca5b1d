#pragma once

// The reading surface of one version to play from: the ChordPro sheet or
// the PDF pages, with taps (a single tap for the host's controls, a double
// tap for its focus), pinch zoom, autoscroll and follow mode, the metronome,
// page turns by pedal and keys, and the live control island over it. The
// song screen hosts one; live mode one per song page.
//
//   InteractiveScoreViewer viewer(services, InteractiveViewerInputs{.score = version});
//   viewer.setInputs(next);     // the host rebuilt: another version, active, controls...
//
// Everything that runs in time (autoscroll, metronome, pulses, the island's
// timers) stops when the viewer goes or turns inactive. Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/gesturezoom.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/providers/timer_source.hpp"
#include "features/settings/domain/pedal_bindings.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/utils/reading/page_turn_geometry.hpp"
#include "features/viewer/presentation/widgets/chordpro_viewer.hpp"

namespace Gtk {
class ScrolledWindow;
}

namespace bramet {

class AnnotationController;
class AnnotationIsland;
class AnnotationRepository;
class AnnotationTouchTracker;
class TextAnnotationInput;
class AutoscrollController;
class PdfAnnotationOverlay;
class StreamSubscription;
class ClickPlayer;
class IsPinchingNotifier;
class LiveControlIsland;
class MetronomeController;
class PdfView;
class PedalListener;
class PlatformChannels;
class PlaybackClock;
class PlaySessionTracker;
using PlaybackDuration = std::chrono::microseconds;
class Router;
class TapDetector;
class WindowKeys;
class MidiInput;
struct ViewerSurfaces;
enum class TapKind;

struct InteractiveViewerInputs {
    std::shared_ptr<const Score> score;
    // The page in use: autoscroll, follow, metronome and pedals work only then.
    bool active = true;
    // The host's floating controls are on screen: the island shows, and text
    // turns keep 72 px free at the bottom.
    bool showControls = true;
    // The host's control state is normal (not focus or peek): a double tap
    // counts. The sheet is padded for the host's bars then, and in a peek.
    bool normalUi = true;
    // How far down the host's floating top bar reaches over the viewer (px)
    // while it shows: content at rest starts below it, and a pinned chord
    // strip stays below it while it is on screen.
    double topBarBottom = 64;
    std::function<void()> onDoubleTap;
    std::function<void()> onSingleTap;
    std::function<void()> onInteraction;
    std::function<void(bool)> onAutoscrollChanged;
    PlaybackClock* playbackClock = nullptr;
    // Live mode's next (+1) and previous (-1) song; none on the song screen.
    std::function<void(int)> onSongStep;
    int transposeDelta = 0;
    std::optional<int> capoOverride;
    std::optional<ViewerSettings> settingsOverride;
    bool onSongScreen = true;
    // Live mode's scopes: chords hidden on every page, and the compact song header.
    bool lyricsOnly = false;
    ViewerHeaderStyle headerStyle = ViewerHeaderStyle::full;
    // Shown at the top of a ChordPro sheet, scrolling with it (live mode's
    // stage note); a PDF shows none. Owned by the host.
    Gtk::Widget* header = nullptr;
    // Where the tempo sheet is opened: asked with the tempo and time
    // signature, answers none, 0 or a tempo. None: the BPM is not editable.
    std::function<void(int bpm, std::optional<std::string> timeSignature,
                       std::function<void(std::optional<int>)> answer)>
        editBpm;
};

class InteractiveScoreViewer : public Gtk::Overlay {
public:
    struct Services {
        ChordProViewer::Services viewer;
        TimerSource& timers;
        std::function<PlaybackDuration()> now;  // monotonic
        PreferencesStore* preferences = nullptr;
        const PlatformChannels* channels = nullptr;  // the click; none: silent
        WindowKeys* keys = nullptr;                  // pedals and keys; none: off
        MidiInput* midi = nullptr;                   // MIDI pedals; none: keys only
        Router* router = nullptr;
        IsPinchingNotifier* pinching = nullptr;
        PlaySessionTracker* session = nullptr;
        std::function<PedalBindings()> pedalBindings = [] { return PedalBindings::defaults(); };
        std::function<bool()> defaultPdfContinuous = [] { return false; };
        std::function<void(bool metronome)> featureUsed = [](bool) {};  // autoscroll or metronome
        bool exampleSong = false;
        // The display's bottom inset (none on the desktop).
        double bottomInset = 0;
        // Where the ink of each version is kept; none: no ink tools.
        AnnotationRepository* annotations = nullptr;
        // Tells the user a save of the ink failed (it may come after the viewer is gone).
        std::function<void()> inkNotSaved;
    };

    InteractiveScoreViewer(Services services, InteractiveViewerInputs inputs);
    ~InteractiveScoreViewer() override;

    void setInputs(InteractiveViewerInputs inputs);
    const InteractiveViewerInputs& inputs() const { return _in; }

    // The sheet's look, kept for every sheet the viewer builds.
    void setScope(const SheetScope& scope);
    void setTags(std::vector<HeaderTag> tags);
    void setPalette(const SheetPalette& palette, bool dark);
    // A new ChordPro sheet was built (the host connects its signals).
    sigc::signal<void(ChordProViewer&)>& signalSheetBuilt() { return _sheetBuilt; }

    // The pedal handler: page turns, song steps, autoscroll.
    void onPedal(PedalAction action);
    // A page turn; false when none could happen.
    bool turnPage(bool forward);

    // What is shown (tests and hosts).
    ChordProViewer* chordPro() { return _chordPro.get(); }
    PdfView* pdfView() { return _pdf.get(); }
    std::optional<std::string> message() const;
    LiveControlIsland& island() { return *_island; }
    AutoscrollController& autoscroll() { return *_autoscroll; }
    // The recorder whose cue times the sheet's lines show (none while nothing records).
    Observable<std::shared_ptr<CueRecorder>>& cueRecorder() { return _cueRecorder; }
    MetronomeController& metronome() { return *_metronome; }
    TapDetector* taps() { return _taps.get(); }
    bool pagedPdf() const;
    // The ink of the version shown, its tool bar and its PDF input layer.
    AnnotationController& annotations() { return *_ink; }
    AnnotationIsland* annotationIsland() { return _inkIsland.get(); }
    PdfAnnotationOverlay* inkOverlay() { return _inkOverlay.get(); }
    // The ink input over a ChordPro sheet, and the two-finger pan around it.
    TextAnnotationInput* textInkInput() { return _textInk.get(); }
    AnnotationTouchTracker* inkTouches() { return _inkTouches.get(); }
    // Annotation mode is on: taps and drags on the page are the ink's.
    bool drawingInk() const;
    // The island's collapse time, for the single-tap rule.
    std::optional<PlaybackDuration> islandCollapsedAt() const { return _islandCollapsedAt; }

    // Pinch on text (touch pointers and the scale gesture); public for synthesized gestures.
    void pointerDown();
    void pointerUp();
    void pinchBegan();
    void pinchScaled(double scale);
    void pinchEnded();

private:
    friend struct ViewerSurfaces;
    void buildContent();
    void buildIsland();
    void buildOverlayColumn();
    void showSeekPreview(const std::optional<PlaybackDuration>& at);
    void attachOverlayClock();
    void onClockChanged();
    void updateIsland();
    void onTap(TapKind kind);
    void singleTap();
    void stopLivePlayback();
    void showMessage(const std::string& text);
    void watchDrags();
    void holdScroll(bool pinching);
    bool turnTextPage(bool forward);
    bool turnPdfPage(bool forward);
    bool turnPdfPageOnPage(bool forward);
    ViewerSettings settingsInEffect() const;
    ChordProViewerOptions chordProOptions();
    // The room kept at the top for the host's bars (0 in focus).
    double barsRoom() const;
    bool fitsWithoutScrolling() const;
    int bpm() const;
    std::optional<std::string> timeSignature() const;
    void applyTheme();
    // Ink: the watch of the shown version, saves, the tool bar and the PDF layer.
    void buildInk();
    void watchAnnotations();
    void saveAnnotations();
    void onAnnotationsChanged();
    void placeInkOverlay();
    void placeTextInk();
    void dropInkOverlay();
    // The shown ink input stays under every floating layer, the host's too.
    void keepInkInputLow();
    // Two fingers move the text sheet or the pages while drawing, and
    // spread or close to zoom the pages.
    void panWhileDrawing(double dx, double dy);
    void zoomWhileDrawing(double factor);
    void updateInkIsland();

    Services _services;
    InteractiveViewerInputs _in;
    std::unique_ptr<ViewerSurfaces> _surfaces;
    std::unique_ptr<ChordProViewer> _chordPro;
    std::unique_ptr<PdfView> _pdf;
    std::unique_ptr<Gtk::ScrolledWindow> _pdfScroller;
    std::unique_ptr<Gtk::Label> _message;
    std::unique_ptr<TapDetector> _taps;
    std::unique_ptr<AutoscrollController> _autoscroll;
    std::unique_ptr<MetronomeController> _metronome;
    std::unique_ptr<ClickPlayer> _click;
    std::unique_ptr<LiveControlIsland> _island;
    // The seek bubble and the stall note, centred at the top over the content.
    std::unique_ptr<Gtk::Box> _overlayColumn;
    std::unique_ptr<SeekBubble> _seekBubble;
    std::unique_ptr<StallNote> _stallNote;
    Observable<std::optional<int>> _cueLine{std::nullopt};
    Observable<std::shared_ptr<CueRecorder>> _cueRecorder{nullptr};
    sigc::connection _seekConnection;
    sigc::connection _clockConnection;
    std::unique_ptr<PedalListener> _pedals;
    struct TempoBridge;
    std::unique_ptr<TempoBridge> _tempo;
    std::optional<PlaybackDuration> _islandCollapsedAt;
    std::optional<std::vector<double>> _barBeats;
    std::optional<double> _pendingTextTarget;
    std::optional<PagePoint> _pendingPagedTarget;
    std::unique_ptr<TimerHandle> _pendingClear;
    std::string _contentKey;  // what the content was built for
    double _shownTopInset = 0;  // of the sheet built last
    std::optional<SheetScope> _scope;
    std::vector<HeaderTag> _tags;
    std::optional<SheetPalette> _palette;
    bool _dark = false;
    sigc::signal<void(ChordProViewer&)> _sheetBuilt;
    int _pointers = 0;
    double _pinchBase = 16;
    sigc::connection _settingsConnection;
    sigc::connection _pinchingConnection;
    sigc::connection _fitConnection;
    std::vector<sigc::connection> _dragConnections;
    Glib::RefPtr<Gtk::GestureMultiPress> _outsidePress;
    Glib::RefPtr<Gtk::GestureZoom> _pinch;
    Glib::RefPtr<Gtk::GestureDrag> _drag;
    std::unique_ptr<AnnotationController> _ink;
    std::unique_ptr<AnnotationIsland> _inkIsland;
    std::unique_ptr<PdfAnnotationOverlay> _inkOverlay;
    std::unique_ptr<TextAnnotationInput> _textInk;
    std::unique_ptr<AnnotationTouchTracker> _inkTouches;
    std::unique_ptr<StreamSubscription> _inkWatch;
    std::string _inkUuid;  // the version whose strokes the controller holds
    bool _inkDrawing = false;
    bool _inkNavigating = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
